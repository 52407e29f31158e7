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

// The texts of each kind of program, with the stages its back end reports (in ffmpeg_install.hpp).
const builds = [
  {
    build: 'built with a download address',
    downloads: '1',
    title: 'Install FFmpeg',
    action: 'Install',
    intro: 'FFmpeg will be downloaded and installed automatically.',
    stages: [['Downloading ffmpeg…', 0], ['Extracting…', 60], ['Verifying…', 90]] as const,
    busy: 'Installing…',
    done: 'Installed successfully.',
    failed: 'Installation failed',
  },
  {
    build: "built without one, adopting the system's FFmpeg",
    downloads: '',
    title: 'Set Up FFmpeg',
    action: 'Set Up',
    intro:
      'Nubo will use the FFmpeg installed on this system: it looks for ffmpeg on the PATH, checks that it runs and records where it is.',
    stages: [["Using the system's ffmpeg: /usr/bin/ffmpeg", 0], ['Checking that it runs…', 50], ['Done', 100]] as const,
    busy: 'Setting up…',
    done: "Nubo now uses the system's FFmpeg.",
    failed: "The system's FFmpeg could not be used",
  },
];

function renderDialog(open = true) {
  return render(<FfmpegInstallDialog open={open} onClose={onClose} onSuccess={onSuccess} />);
}

beforeEach(() => {
  host.resetHost();
  onClose = vi.fn();
  onSuccess = vi.fn();
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllEnvs();
});

describe.each(builds)('a program $build', ({ downloads, title, action, intro, stages, busy, done, failed }) => {
  beforeEach(() => vi.stubEnv('VITE_NUBO_FFMPEG_DOWNLOADS', downloads));

  test('the stages and percentages show while the command runs; success reports the path', async () => {
    const pending = host.hold('install_ffmpeg');
    renderDialog();
    expect(screen.getByRole('heading').textContent).toBe(title);
    expect(body()).toContain(intro);

    fireEvent.click(button(action));
    expect(body()).toContain('Starting…');
    expect(bar()!.getAttribute('aria-valuenow')).toBe('0');
    expect(button(busy).disabled).toBe(true);
    expect(button('Cancel').disabled).toBe(true);
    expect(body()).not.toContain(intro);

    await settle();
    for (const [stage, percent] of stages) {
      progress(stage, percent);
      expect(body()).toContain(stage);
      expect(body()).toContain(`${percent}%`);
      expect((bar()!.firstElementChild as HTMLElement).style.width).toBe(`${percent}%`);
    }

    fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape' });
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(onClose).not.toHaveBeenCalled();
    expect(screen.getByRole('dialog')).toBeTruthy();

    await act(async () => pending[0]!.resolve({ path: '/usr/bin/ffmpeg' }));
    expect(onSuccess).toHaveBeenCalledWith('/usr/bin/ffmpeg');
    expect(body()).toContain(done);
    expect(screen.queryByRole('button', { name: action })).toBeNull();

    // Reports that arrive after the answer change nothing.
    progress(stages[0][0], 0);
    expect(body()).not.toContain(stages[0][0]);
  });

  test('the subscription is in place before the command starts, so its first report is seen', async () => {
    const pending: Array<() => void> = [];
    const [first, second] = stages;
    host.answerWith('install_ffmpeg', () => {
      host.emit('ffmpeg_install_progress', { stage: first[0], percent: first[1] });
      host.emit('ffmpeg_install_progress', { stage: second[0], percent: second[1] });
      return new Promise((resolve) => pending.push(() => resolve({ path: '/x' })));
    });
    renderDialog();
    fireEvent.click(button(action));
    await settle();
    expect(body()).toContain(second[0]);
    expect(body()).toContain(`${second[1]}%`);
  });

  test('a failure shows its text; Install again clears it and starts from "Starting…" with 0', async () => {
    host.rejectWith('install_ffmpeg', 'No ffmpeg was found on PATH.');
    renderDialog();
    fireEvent.click(button(action));
    await settle();
    expect(screen.getByRole('alert').textContent).toBe(`${failed}: No ffmpeg was found on PATH.`);
    expect(body()).not.toContain(intro);
    expect(bar()).toBeNull();
    expect(button('Cancel').disabled).toBe(false);

    // A report from the failed attempt, late, is not shown either.
    progress('Verifying…', 90);
    expect(bar()).toBeNull();

    const pending = host.hold('install_ffmpeg');
    fireEvent.click(button(action));
    expect(screen.queryByRole('alert')).toBeNull();
    expect(body()).toContain('Starting…');
    expect(bar()!.getAttribute('aria-valuenow')).toBe('0');
    await act(async () => pending[0]!.reject('still broken'));
    expect(screen.getByRole('alert').textContent).toBe(`${failed}: still broken`);
  });

  test('a refused subscription ends the attempt with its reason, so the dialog can be closed', async () => {
    vi.spyOn(host, 'listen').mockImplementation(() => {
      throw 'event subscriptions are not allowed';
    });
    renderDialog();
    fireEvent.click(button(action));
    await settle();
    expect(screen.getByRole('alert').textContent).toBe(`${failed}: event subscriptions are not allowed`);
    expect(host.callsOf('install_ffmpeg')).toEqual([]);
    fireEvent.click(button('Cancel'));
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});

test('closing and opening again starts from the introduction', async () => {
  host.rejectWith('install_ffmpeg', 'offline');
  const view = renderDialog();
  fireEvent.click(button('Set Up'));
  await settle();
  fireEvent.click(button('Cancel'));
  expect(onClose).toHaveBeenCalledTimes(1);

  view.rerender(<FfmpegInstallDialog open={false} onClose={onClose} onSuccess={onSuccess} />);
  view.rerender(<FfmpegInstallDialog open onClose={onClose} onSuccess={onSuccess} />);
  expect(body()).toContain("Nubo will use the FFmpeg installed on this system");
  expect(screen.queryByRole('alert')).toBeNull();
  expect(button('Set Up').disabled).toBe(false);
});

test("adopting the system's FFmpeg, nothing the dialog shows speaks of a download or an archive", async () => {
  const seen: string[] = [];
  const look = () => seen.push(body() ?? '');
  const pending = host.hold('install_ffmpeg');
  renderDialog();
  look();
  fireEvent.click(button('Set Up'));
  look();
  await settle();
  for (const [stage, percent] of builds[1]!.stages) {
    progress(stage, percent);
    look();
  }
  await act(async () => pending[0]!.reject('No ffmpeg was found on PATH.'));
  look();
  const everything = seen.join('\n');
  expect(everything).toContain("Using the system's ffmpeg");
  expect(everything).not.toMatch(/download|extract|installed successfully|installation failed/i);
});
