import { act, render, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { expect } from 'vitest';
import type { Track } from '../api/types';
import { AudioPlayerProvider, useAudioPlayer, type AudioPlayerValue } from '../player/audio-player-provider';
import { FakeAudio } from './fake-audio';
import * as host from './fake-host';

export const testToken = 'ab'.repeat(16);

// The real player over a fake media element that can play WAV and FLAC; call in beforeEach
// after stubbing Audio with FakeAudio.
export function answerAudioServer(): void {
  FakeAudio.answers.set('audio/wav', 'maybe');
  FakeAudio.answers.set('audio/flac', 'probably');
  host.answer('get_audio_server_port', [41234, testToken]);
}

// Renders UI inside the real provider and hands out the player's current value.
export function renderWithPlayer(ui: ReactNode) {
  let current: AudioPlayerValue | null = null;
  function Probe() {
    current = useAudioPlayer();
    return null;
  }
  const view = render(
    <AudioPlayerProvider>
      <Probe />
      {ui}
    </AudioPlayerProvider>,
  );
  return { ...view, player: () => current! };
}

// Plays a track until the element reports it can play, with the duration it reports.
export async function playLoaded(player: () => AudioPlayerValue, track: Track, duration = 200): Promise<void> {
  const loadsBefore = FakeAudio.player.loads;
  act(() => player().play(track));
  await waitFor(() => expect(FakeAudio.player.loads).toBeGreaterThan(loadsBefore));
  await act(async () => {
    FakeAudio.player.duration = duration;
    FakeAudio.player.fire('durationchange');
    FakeAudio.player.fire('canplay');
  });
}
