import { act, renderHook, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import * as host from '../testing/fake-host';
import { FakeAudio } from '../testing/fake-audio';
import { trackFixture } from '../testing/tracks';
import { AudioPlayerProvider, formatSupportOf, streamUrlFor, useAudioPlayer } from './audio-player-provider';
import { requestAudioServerAddress } from './audio-server';

vi.mock('../api/host', () => import('../testing/fake-host'));

const token = 'ab'.repeat(16);
const address = { port: 41234, token };
const trackA = trackFixture({ id: 'a', master_file_path: '/music/Take 1.wav' });
const trackB = trackFixture({ id: 'b', master_file_path: '/music/b.flac' });
const urlA = `http://127.0.0.1:41234/${token}/music/Take%201.wav`;
const urlB = `http://127.0.0.1:41234/${token}/music/b.flac`;

beforeEach(() => {
  host.resetHost();
  FakeAudio.reset();
  FakeAudio.answers.set('audio/wav', 'maybe');
  FakeAudio.answers.set('audio/flac', 'probably');
  vi.stubGlobal('Audio', FakeAudio);
  host.answer('get_audio_server_port', [41234, token]);
});
afterEach(() => vi.unstubAllGlobals());

function renderPlayer() {
  const view = renderHook(() => useAudioPlayer(), { wrapper: AudioPlayerProvider });
  return { player: () => view.result.current, audio: () => FakeAudio.player, unmount: view.unmount };
}

// Plays a track and lets the element report that it can play.
async function playToEnd(player: () => ReturnType<typeof useAudioPlayer>, track = trackA) {
  act(() => player().play(track));
  await waitFor(() => expect(FakeAudio.player.loads).toBeGreaterThan(0));
  await act(async () => FakeAudio.player.fire('canplay'));
  await waitFor(() => expect(player().playing).toBe(true));
}

describe('formatSupportOf', () => {
  test.each([
    { path: '/m/a.WAV', asks: 'audio/wav', answer: 'maybe' },
    { path: '/m/a.opus', asks: 'audio/ogg; codecs=opus', answer: 'probably' },
    { path: 'C:\\Lib\\x.aif', asks: 'audio/x-aiff', answer: '' },
    { path: '/m/a.wma', asks: null, answer: '' },
    { path: '/m/no-extension', asks: null, answer: '' },
    { path: '/m.v2/constructor', asks: null, answer: '' },
    { path: '', asks: null, answer: null },
    { path: null, asks: null, answer: null },
  ])('$path', ({ path, asks, answer }) => {
    FakeAudio.answers.set('audio/ogg; codecs=opus', 'probably');
    expect(formatSupportOf(path)).toBe(answer);
    expect(FakeAudio.asked).toEqual(asks ? [asks] : []);
  });
});

test.each([
  { path: '/music/Take 1.wav', url: `http://127.0.0.1:41234/${token}/music/Take%201.wav` },
  { path: 'C:\\Lib\\x.wav', url: `http://127.0.0.1:41234/${token}/C%3A%5CLib%5Cx.wav` },
  { path: "/a/été #1 (mix)!~*'.wav", url: `http://127.0.0.1:41234/${token}/a/%C3%A9t%C3%A9%20%231%20(mix)!~*'.wav` },
])('streamUrlFor $path', ({ path, url }) => {
  expect(streamUrlFor(path, address)).toBe(url);
});

test('useAudioPlayer outside its provider fails with its own text', () => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  expect(() => renderHook(() => useAudioPlayer())).toThrow('useAudioPlayer must be used inside AudioPlayerProvider');
});

describe('the player state machine', { timeout: 30_000 }, () => {
  test('play loads the stream, starts on can-play, and follows position and duration', async () => {
    const { player, audio } = renderPlayer();
    act(() => player().play(trackA));
    expect(player()).toMatchObject({ track: trackA, loading: true, playing: false, currentTime: 0, duration: 0, formatSupport: 'maybe' });
    await waitFor(() => expect(audio().loads).toBe(1));
    expect(audio().src).toBe(urlA);
    expect(audio().preload).toBe('auto');
    expect(audio().playCalls).toBe(0);

    await act(async () => audio().fire('canplay'));
    expect(audio().playCalls).toBe(1);
    expect(player()).toMatchObject({ playing: true, loading: false, playbackError: null });

    act(() => {
      audio().currentTime = 12.5;
      audio().fire('timeupdate');
      audio().duration = 200;
      audio().fire('durationchange');
    });
    expect(player()).toMatchObject({ currentTime: 12.5, duration: 200 });
    act(() => {
      audio().duration = Number.NaN;
      audio().fire('durationchange');
    });
    expect(player().duration).toBe(0);

    act(() => audio().fire('waiting'));
    expect(player()).toMatchObject({ loading: true, playing: true });
    act(() => audio().fire('playing'));
    expect(player()).toMatchObject({ loading: false, playing: true });

    act(() => player().seek(42));
    expect(audio().currentTime).toBe(42);
    expect(player().currentTime).toBe(42);
  });

  test('a cue replaces the playing track without starting it; toggle starts and pauses it', async () => {
    const { player, audio } = renderPlayer();
    await playToEnd(player);
    act(() => player().setActiveTrack(trackB));
    await waitFor(() => expect(audio().src).toBe(urlB));
    expect(player()).toMatchObject({ track: trackB, playing: false, currentTime: 0 });
    await act(async () => audio().fire('canplay'));
    expect(audio().playCalls).toBe(1);
    expect(player()).toMatchObject({ playing: false, loading: false });

    await act(async () => player().toggle());
    expect(player().playing).toBe(true);
    act(() => player().toggle());
    expect(player().playing).toBe(false);
    expect(audio().paused).toBe(true);
  });

  test.each([
    { what: 'no master file', offered: trackFixture({ id: 'n', master_file_path: null }), support: 'maybe' },
    { what: 'an unsupported format', offered: trackFixture({ id: 'u', master_file_path: '/m/u.wma' }), support: '' },
  ])('a track with $what changes nothing but the format answer', async ({ offered, support }) => {
    const { player, audio } = renderPlayer();
    await playToEnd(player);
    for (const offer of [player().setActiveTrack, player().play]) {
      act(() => offer(offered));
      expect(player()).toMatchObject({ track: trackA, playing: true, formatSupport: support });
      expect(audio().sources).toEqual([urlA]);
    }
  });

  test.each([
    { refusal: new DOMException('The request is not allowed', 'NotAllowedError'), message: 'The request is not allowed' },
    { refusal: {}, message: 'Playback failed' },
  ])('a refused start shows "$message"', async ({ refusal, message }) => {
    const { player, audio } = renderPlayer();
    act(() => player().play(trackA));
    await waitFor(() => expect(audio().loads).toBe(1));
    audio().refusal = refusal;
    await act(async () => audio().fire('canplay'));
    expect(player()).toMatchObject({ playing: false, playbackError: message });

    audio().refusal = refusal;
    await act(async () => player().toggle());
    expect(player()).toMatchObject({ playing: false, loading: false, playbackError: message });
  });

  // After a seek's wait WebKit may fire neither can-play nor playing again while the sound goes on.
  describe('a seek that waits for data, then no can-play or playing', () => {
    type Step = 'seeked' | number;
    test.each<{ what: string; readyState: number; then: Step[]; loading: boolean }>([
      { what: 'the position moving on ends the wait', readyState: 2, then: ['seeked', 42, 42.25], loading: false },
      { what: 'a seek that lands on enough data ends it', readyState: 4, then: ['seeked'], loading: false },
      { what: 'the jump to the new position alone does not', readyState: 2, then: [42, 'seeked', 42], loading: true },
      { what: 'nor a seek that lands short of data', readyState: 1, then: ['seeked'], loading: true },
    ])('$what', async ({ readyState, then, loading }) => {
      const { player, audio } = renderPlayer();
      await playToEnd(player);
      act(() => {
        audio().currentTime = 10;
        audio().fire('timeupdate');
      });
      act(() => {
        player().seek(42);
        audio().seeking = true;
        audio().fire('seeking');
        audio().fire('waiting');
        audio().fire('timeupdate');
      });
      expect(player()).toMatchObject({ loading: true, playing: true });
      for (const step of then) {
        act(() => {
          if (step === 'seeked') {
            audio().seeking = false;
            audio().readyState = readyState;
            audio().fire('seeked');
          } else {
            audio().currentTime = step;
            audio().fire('timeupdate');
          }
        });
      }
      expect(player()).toMatchObject({ loading, playing: true });
    });
  });

  test('after the end a toggle plays again', async () => {
    const { player, audio } = renderPlayer();
    await playToEnd(player);
    act(() => audio().fire('ended'));
    expect(player().playing).toBe(false);
    await act(async () => player().toggle());
    expect(audio().playCalls).toBe(2);
    expect(player().playing).toBe(true);
  });

  test.each([
    { error: { code: 4, message: 'Format error' }, message: 'Media error 4: Format error' },
    { error: { code: 2, message: '' }, message: 'Media error 2: Could not load audio' },
    { error: null, message: 'Could not load audio' },
  ])('an element error shows "$message" and keeps the track', async ({ error, message }) => {
    const { player, audio } = renderPlayer();
    await playToEnd(player);
    act(() => {
      audio().error = error;
      audio().fire('error');
    });
    expect(player()).toMatchObject({ track: trackA, playing: false, loading: false, playbackError: message });
  });

  test('close during a load empties the player and the late can-play starts nothing', async () => {
    const pending = host.hold('get_audio_server_port');
    const { player, audio } = renderPlayer();
    act(() => player().play(trackA));
    act(() => player().close());
    await act(async () => pending[0]!.resolve([41234, token]));
    expect(audio().sources.filter(Boolean)).toEqual([]);

    act(() => player().play(trackA));
    await waitFor(() => expect(audio().src).toBe(urlA));
    act(() => player().close());
    await act(async () => audio().fire('canplay'));
    expect(audio().playCalls).toBe(0);
    expect(player()).toMatchObject({ track: null, playing: false, loading: false, currentTime: 0, duration: 0 });
    // Emptying the element is not reported as a failure.
    act(() => audio().fire('error'));
    expect(player().playbackError).toBeNull();
  });

  test('of two quick plays the last wins and the first never sounds', async () => {
    const pending = host.hold('get_audio_server_port');
    const { player, audio } = renderPlayer();
    act(() => {
      player().play(trackA);
      player().play(trackB);
    });
    await act(async () => pending[0]!.resolve([41234, token]));
    await waitFor(() => expect(audio().sources).toEqual([urlB]));
    await act(async () => audio().fire('canplay'));
    expect(player()).toMatchObject({ track: trackB, playing: true });
    expect(host.callsOf('get_audio_server_port')).toHaveLength(1);
  });

  test('a volume set while empty applies to the next track, and close keeps it', async () => {
    const { player, audio } = renderPlayer();
    act(() => player().setVolume(0.3));
    await playToEnd(player);
    expect(audio().volume).toBe(0.3);
    act(() => player().close());
    expect(player()).toMatchObject({ volume: 0.3, formatSupport: 'maybe' });
    act(() => player().play(trackB));
    await waitFor(() => expect(audio().src).toBe(urlB));
    expect(audio().volume).toBe(0.3);
  });
});

describe('the audio server address on a first run', { timeout: 30_000 }, () => {
  test('a play after the page-load request failed asks again and plays', async () => {
    host.rejectWith('get_audio_server_port', 'Failed to load config: Failed to read config file');
    await requestAudioServerAddress().catch(() => {});
    host.answer('get_audio_server_port', [41234, token]);
    const { player, audio } = renderPlayer();
    await playToEnd(player);
    expect(audio().src).toBe(urlA);
    expect(host.callsOf('get_audio_server_port')).toHaveLength(2);
    // Once known, the address is not asked for again.
    act(() => player().play(trackB));
    await waitFor(() => expect(audio().src).toBe(urlB));
    expect(host.callsOf('get_audio_server_port')).toHaveLength(2);
  });

  test('when asking again fails too, the play ends in "Playback failed" with the reason, and the next play retries', async () => {
    host.rejectWith('get_audio_server_port', 'No library_path');
    const { player, audio } = renderPlayer();
    act(() => player().play(trackA));
    await waitFor(() => expect(player().playbackError).toBe('Playback failed: No library_path'));
    expect(player()).toMatchObject({ track: trackA, loading: false, playing: false });
    expect(audio().sources).toEqual([]);

    host.answer('get_audio_server_port', [41234, token]);
    act(() => player().toggle());
    await waitFor(() => expect(audio().src).toBe(urlA));
    await act(async () => audio().fire('canplay'));
    expect(player()).toMatchObject({ playing: true, playbackError: null });
  });
});
