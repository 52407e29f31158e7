import { act, fireEvent, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { AlertDialog, AlertDialogCancel, AlertDialogContent, AlertDialogTitle } from '../kit/alert-dialog';
import { Dialog, DialogContent, DialogTitle } from '../kit/dialog';
import { FakeAudio } from '../testing/fake-audio';
import * as host from '../testing/fake-host';
import { answerAudioServer, playLoaded, renderWithPlayer } from '../testing/player-harness';
import { trackFixture } from '../testing/tracks';
import { fileFacts, PlayerBar } from './player-bar';
import { formatTime } from './time-text';

vi.mock('../api/host', () => import('../testing/fake-host'));

// Open at first; Escape closes them as their kit parts do.
function FormDialog() {
  const [open, setOpen] = useState(true);
  return (
    <Dialog open={open} onOpenChange={setOpen}>
      <DialogContent aria-describedby={undefined}>
        <DialogTitle>Edit Track</DialogTitle>
      </DialogContent>
    </Dialog>
  );
}

function Confirmation() {
  const [open, setOpen] = useState(true);
  return (
    <AlertDialog open={open} onOpenChange={setOpen}>
      <AlertDialogContent aria-describedby={undefined}>
        <AlertDialogTitle>Delete Track</AlertDialogTitle>
        <AlertDialogCancel>Cancel</AlertDialogCancel>
      </AlertDialogContent>
    </AlertDialog>
  );
}

const track = trackFixture({
  id: 'a',
  title: 'Morning Light',
  artist: 'Ana Lee',
  project_name: 'First Album',
  master_filename: 'a.flac',
  master_file_path: '/music/a.flac',
  sample_rate: 48000,
  bit_depth: 24,
});

beforeEach(() => {
  host.resetHost();
  FakeAudio.reset();
  vi.stubGlobal('Audio', FakeAudio);
  answerAudioServer();
  // jsdom draws nothing; the waveform panel's surface is tested through its geometry.
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(null);
  window.innerWidth = 1400;
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  localStorage.clear();
});

test.each([
  { seconds: 3725.9, text: '62:05' },
  { seconds: 59.99, text: '0:59' },
  { seconds: 0, text: '0:00' },
  { seconds: Number.NaN, text: '0:00' },
  { seconds: Number.POSITIVE_INFINITY, text: '0:00' },
])('formatTime($seconds) is $text', ({ seconds, text }) => {
  expect(formatTime(seconds)).toBe(text);
});

test.each([
  { facts: { master_filename: 'a.flac', sample_rate: 48000, bit_depth: 24 }, text: 'FLAC · 48.0kHz · 24bit' },
  { facts: { master_filename: 'take.2.wav', sample_rate: 44100, bit_depth: null }, text: 'WAV · 44.1kHz' },
  { facts: { master_filename: 'a.mp3', sample_rate: null, bit_depth: null }, text: 'MP3' },
  { facts: { master_filename: null, sample_rate: 48000, bit_depth: 24 }, text: null },
])('fileFacts of $facts.master_filename', ({ facts, text }) => {
  expect(fileFacts(trackFixture(facts))).toBe(text);
});

describe('the player bar', { timeout: 30_000 }, () => {
  test('draws nothing while empty and the full row once a track plays', async () => {
    const { player } = renderWithPlayer(<PlayerBar />);
    expect(screen.queryByTestId('player-bar')).toBeNull();
    await playLoaded(player, track, 3725.9);
    const bar = screen.getByTestId('player-bar');
    for (const text of ['Morning Light', 'Ana Lee', 'First Album', 'FLAC · 48.0kHz · 24bit', '0:00', '62:05', 'Volume']) {
      expect(bar.textContent).toContain(text);
    }
    expect((screen.getByTitle('Pause') as HTMLButtonElement).disabled).toBe(false);
    await userEvent.click(screen.getByTitle('Close player'));
    expect(screen.queryByTestId('player-bar')).toBeNull();
  });

  test('a narrow window leaves out the file facts; a missing duration shows 0:00 on a 0 to 1 slider', async () => {
    window.innerWidth = 1000;
    const { player } = renderWithPlayer(<PlayerBar />);
    act(() => player().play(track));
    await screen.findByTestId('player-bar');
    expect(screen.getByTestId('player-bar').textContent).not.toContain('FLAC');
    expect((screen.getByTitle('Loading…') as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getAllByText('0:00')).toHaveLength(2);
    expect(screen.getAllByRole('slider')[0]!.getAttribute('aria-valuemax')).toBe('1');
    act(() => {
      window.innerWidth = 1300;
      window.dispatchEvent(new Event('resize'));
    });
    expect(screen.getByTestId('player-bar').textContent).toContain('FLAC · 48.0kHz · 24bit');
  });

  test('an unsupported file offered while one plays marks the format and leaves the sound pausable, then play and seek wait', async () => {
    const { player } = renderWithPlayer(<PlayerBar />);
    await playLoaded(player, track);
    act(() => player().setActiveTrack(trackFixture({ id: 'u', master_file_path: '/music/u.wma' })));
    expect(screen.getByText('Morning Light')).not.toBeNull();
    expect(screen.getByTitle('This format cannot be played in-app').textContent).toBe('unsupported format');
    expect(player().playing).toBe(true);
    expect(screen.getAllByRole('slider')[0]!.hasAttribute('data-disabled')).toBe(false);
    await userEvent.click(screen.getByTitle('Pause'));
    expect(player().playing).toBe(false);
    expect(FakeAudio.player.paused).toBe(true);
    expect((screen.getByTitle('Play') as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getAllByRole('slider')[0]!.hasAttribute('data-disabled')).toBe(true);

    await playLoaded(player, trackFixture({ id: 'b', title: 'Second', master_file_path: '/music/b.wav' }));
    expect(screen.queryByText('unsupported format')).toBeNull();
    expect((screen.getByTitle('Pause') as HTMLButtonElement).disabled).toBe(false);
  });

  test('a playback error shows its whole text as the tooltip', async () => {
    const { player } = renderWithPlayer(<PlayerBar />);
    await playLoaded(player, track);
    act(() => {
      FakeAudio.player.error = { code: 4, message: 'Format error' };
      FakeAudio.player.fire('error');
    });
    expect(screen.getByTitle('Media error 4: Format error').textContent).toBe('Media error 4: Format error');
  });

  test('mute puts back the remembered volume, 1 when it never muted before', async () => {
    const { player } = renderWithPlayer(<PlayerBar />);
    await playLoaded(player, track);
    act(() => player().setVolume(0));
    await userEvent.click(screen.getByTitle('Toggle Mute'));
    expect(player().volume).toBe(1);

    act(() => player().setVolume(0.4));
    await userEvent.click(screen.getByTitle('Toggle Mute'));
    expect(player().volume).toBe(0);
    // Closing the player keeps what the bar remembers.
    act(() => player().close());
    await playLoaded(player, track);
    await userEvent.click(screen.getByTitle('Toggle Mute'));
    expect(player().volume).toBe(0.4);
  });
});

describe('the player keys', { timeout: 30_000 }, () => {
  test('Space, m, w and Escape act on the page, not inside text fields or on buttons', async () => {
    const { player } = renderWithPlayer(
      <>
        <input aria-label="Notes" />
        <PlayerBar />
      </>,
    );
    await playLoaded(player, track);
    expect(player().playing).toBe(true);

    const notes = screen.getByLabelText('Notes');
    await userEvent.type(notes, ' m w');
    expect((notes as HTMLInputElement).value).toBe(' m w');
    expect(player().playing).toBe(true);
    expect(player().volume).toBe(1);

    screen.getByTitle('Toggle Mute').focus();
    await userEvent.keyboard('{Escape}');
    expect(player().track).not.toBeNull();
    screen.getByTitle('Toggle Mute').blur();

    fireEvent.keyDown(document.body, { key: ' ' });
    expect(player().playing).toBe(false);
    fireEvent.keyDown(document.body, { key: 'M' });
    expect(player().volume).toBe(0);
    // Ctrl+W closes the tab (the frame's and the menu's); it leaves the panel as it is.
    fireEvent.keyDown(document.body, { key: 'w', ctrlKey: true });
    expect(screen.queryByTestId('waveform-panel')).toBeNull();
    fireEvent.keyDown(document.body, { key: 'w' });
    expect(screen.getByTestId('waveform-panel')).not.toBeNull();
    fireEvent.keyDown(document.body, { key: 'w', ctrlKey: true });
    expect(screen.getByTestId('waveform-panel')).not.toBeNull();
    fireEvent.keyDown(document.body, { key: 'W' });
    expect(screen.queryByTestId('waveform-panel')).toBeNull();
    fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(player().track).toBeNull();
  });

  test.each([
    { layer: 'a form dialog', ui: <FormDialog /> },
    { layer: 'a confirmation', ui: <Confirmation /> },
    { layer: 'a panel that holds its keys', ui: <section aria-label="Jobs" data-holds-keys /> },
  ])('while $layer is open the player keys are left to it', async ({ ui }) => {
    const { player } = renderWithPlayer(
      <>
        {ui}
        <PlayerBar />
      </>,
    );
    await playLoaded(player, track);
    for (const key of [' ', 'm', 'w', 'Escape']) fireEvent.keyDown(document.body, { key });
    expect(player().track).not.toBeNull();
    expect(player().playing).toBe(true);
    expect(player().volume).toBe(1);
    expect(screen.queryByTestId('waveform-panel')).toBeNull();
  });

  test('Escape that closes a dialog leaves the player; the next Escape empties it', async () => {
    const { player } = renderWithPlayer(
      <>
        <FormDialog />
        <PlayerBar />
      </>,
    );
    await playLoaded(player, track);
    fireEvent.keyDown(document.body, { key: 'Escape' });
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(player().playing).toBe(true);
    fireEvent.keyDown(document.body, { key: ' ' });
    expect(player().playing).toBe(false);
    fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(player().track).toBeNull();
  });

  test('w while the player is empty opens the panel as soon as a track is loaded', async () => {
    const { player } = renderWithPlayer(<PlayerBar />);
    fireEvent.keyDown(document.body, { key: 'w' });
    expect(screen.queryByTestId('waveform-panel')).toBeNull();
    await playLoaded(player, track);
    expect(screen.getByTestId('waveform-panel')).not.toBeNull();
    expect(screen.getByText('Generate High-Res Waveform')).not.toBeNull();
    await userEvent.click(screen.getByLabelText('Close waveform'));
    await waitFor(() => expect(screen.queryByTestId('waveform-panel')).toBeNull());
  });
});
