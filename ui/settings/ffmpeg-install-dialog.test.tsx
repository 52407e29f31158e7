import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import * as host from '../testing/fake-host';
import { FfmpegInstallDialog } from './ffmpeg-install-dialog';

vi.mock('../api/host', () => import('../testing/fake-host'));

const progress = (stage: string, percent: number) => act(() => host.emit('ffmpeg_install_progress', { stage, percent }));
const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;
const bar = () => screen.queryByRole('progressbar');
const body = () => screen.getByRole('dialog').textContent;
const settle = () => act(async () => {});

let onClose: ReturnType<typeof vi.fn>;
let onSuccess: ReturnType<typeof vi.fn>;

function renderDialog(open = true) {
  return render(<FfmpegInstallDialog open={open} onClose={onClose} onSuccess={onSuccess} />);
}

beforeEach(() => {
  host.resetHost();
  onClose = vi.fn();
  onSuccess = vi.fn();
});

afterEach(() => vi.restoreAllMocks());

describe('installing', () => {
  test('the stages and percentages show while the command runs; success reports the path', async () => {
    const pending = host.hold('install_ffmpeg');
    renderDialog();
    expect(body()).toContain('FFmpeg will be downloaded and installed automatically.');

    fireEvent.click(button('Install'));
    expect(body()).toContain('Starting…');
    expect(bar()!.getAttribute('aria-valuenow')).toBe('0');
    expect(button('Installing…').disabled).toBe(true);
    expect(button('Cancel').disabled).toBe(true);
    expect(body()).not.toContain('downloaded and installed automatically');

    await settle();
    progress('Extracting…', 60);
    expect(body()).toContain('Extracting…');
    expect(body()).toContain('60%');
    expect((bar()!.firstElementChild as HTMLElement).style.width).toBe('60%');

    fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape' });
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(onClose).not.toHaveBeenCalled();
    expect(screen.getByRole('dialog')).toBeTruthy();

    await act(async () => pending[0]!.resolve({ path: '/usr/bin/ffmpeg' }));
    expect(onSuccess).toHaveBeenCalledWith('/usr/bin/ffmpeg');
    expect(body()).toContain('Installed successfully.');
    expect(screen.queryByRole('button', { name: 'Install' })).toBeNull();

    // Reports that arrive after the answer change nothing.
    progress('Downloading ffmpeg…', 0);
    expect(body()).not.toContain('Downloading');
  });

  test('the subscription is in place before the command starts, so its first report is seen', async () => {
    const pending: Array<() => void> = [];
    host.answerWith('install_ffmpeg', () => {
      host.emit('ffmpeg_install_progress', { stage: 'Downloading ffmpeg…', percent: 0 });
      host.emit('ffmpeg_install_progress', { stage: 'Verifying…', percent: 90 });
      return new Promise((resolve) => pending.push(() => resolve({ path: '/x' })));
    });
    renderDialog();
    fireEvent.click(button('Install'));
    await settle();
    expect(body()).toContain('Verifying…');
    expect(body()).toContain('90%');
  });

  test('a failure shows its text; Install again clears it and starts from "Starting…" with 0', async () => {
    host.rejectWith('install_ffmpeg', 'No ffmpeg was found on PATH.');
    renderDialog();
    fireEvent.click(button('Install'));
    await settle();
    expect(screen.getByRole('alert').textContent).toBe('Installation failed: No ffmpeg was found on PATH.');
    expect(body()).not.toContain('downloaded and installed automatically');
    expect(bar()).toBeNull();
    expect(button('Cancel').disabled).toBe(false);

    // A report from the failed attempt, late, is not shown either.
    progress('Verifying…', 90);
    expect(bar()).toBeNull();

    const pending = host.hold('install_ffmpeg');
    fireEvent.click(button('Install'));
    expect(screen.queryByRole('alert')).toBeNull();
    expect(body()).toContain('Starting…');
    expect(bar()!.getAttribute('aria-valuenow')).toBe('0');
    await act(async () => pending[0]!.reject('still broken'));
    expect(screen.getByRole('alert').textContent).toBe('Installation failed: still broken');
  });

  test('a refused subscription ends the attempt with its reason, so the dialog can be closed', async () => {
    vi.spyOn(host, 'listen').mockImplementation(() => {
      throw 'event subscriptions are not allowed';
    });
    renderDialog();
    fireEvent.click(button('Install'));
    await settle();
    expect(screen.getByRole('alert').textContent).toBe('Installation failed: event subscriptions are not allowed');
    expect(host.callsOf('install_ffmpeg')).toEqual([]);
    fireEvent.click(button('Cancel'));
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});

test('closing and opening again starts from the introduction', async () => {
  host.rejectWith('install_ffmpeg', 'offline');
  const view = renderDialog();
  fireEvent.click(button('Install'));
  await settle();
  fireEvent.click(button('Cancel'));
  expect(onClose).toHaveBeenCalledTimes(1);

  view.rerender(<FfmpegInstallDialog open={false} onClose={onClose} onSuccess={onSuccess} />);
  view.rerender(<FfmpegInstallDialog open onClose={onClose} onSuccess={onSuccess} />);
  expect(body()).toContain('FFmpeg will be downloaded and installed automatically.');
  expect(screen.queryByRole('alert')).toBeNull();
  expect(button('Install').disabled).toBe(false);
});
