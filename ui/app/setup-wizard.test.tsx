import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import * as host from '../testing/fake-host';
import { SetupWizard } from './setup-wizard';

vi.mock('../api/host', () => import('../testing/fake-host'));

const home = '/home/ana';
const library = '/home/ana/Documents/Nubo';

beforeEach(() => {
  host.resetHost();
  host.answer('plugin:path|resolve_directory', home);
  host.answerWith('plugin:path|join', (args) => (args.paths as string[]).join('/'));
});
afterEach(() => vi.restoreAllMocks());

function renderWizard(props: { startupError?: string } = {}) {
  const onComplete = vi.fn();
  render(<SetupWizard onComplete={onComplete} {...props} />);
  return onComplete;
}

const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;
const click = (name: string) => fireEvent.click(button(name));
const stepTitle = () => screen.getByRole('heading', { level: 2 }).textContent;
const alertText = () => screen.queryByTestId('setup-error')?.textContent ?? null;

async function toStepTwo() {
  click('Use Default Location ~/Documents/Nubo');
  await screen.findByText(library);
  click('Continue');
}

async function toStepThreeSkipping() {
  await toStepTwo();
  host.answer('check_ffmpeg', false);
  click('Check for FFmpeg');
  await screen.findByText('FFmpeg was not found on your system.');
  click('Skip for Now');
}

describe('step 1, the library folder', () => {
  test('Continue waits for a path; the default is home/Documents/Nubo, joined by the host', async () => {
    renderWizard();
    expect(stepTitle()).toBe('Library Location');
    expect(button('Continue').disabled).toBe(true);
    click('Use Default Location ~/Documents/Nubo');
    await screen.findByText(library);
    expect(screen.getByText('Selected:')).toBeTruthy();
    expect(host.callsOf('plugin:path|join')[0]!.args).toStrictEqual({ paths: [home, 'Documents', 'Nubo'] });
    expect(button('Continue').disabled).toBe(false);
    click('Continue');
    expect(stepTitle()).toBe('Audio Processing');
  });

  test('the folder picker opens at home for one folder; a cancel keeps the choice made before', async () => {
    host.answer('plugin:dialog|open', '/home/ana/Music/Lib');
    renderWizard();
    click('Choose Custom Location Select a folder on your computer');
    await screen.findByText('/home/ana/Music/Lib');
    expect(host.callsOf('plugin:dialog|open')[0]!.args).toStrictEqual({
      options: { directory: true, multiple: false, defaultPath: home },
    });
    host.answer('plugin:dialog|open', null);
    click('Choose Custom Location Select a folder on your computer');
    await waitFor(() => expect(host.callsOf('plugin:dialog|open')).toHaveLength(2));
    expect(screen.getByText('/home/ana/Music/Lib')).toBeTruthy();
  });

  test.each([
    ['the default location', 'Use Default Location ~/Documents/Nubo', 'plugin:path|resolve_directory', 'Failed to get default path: HOME is not set'],
    ['a custom location', 'Choose Custom Location Select a folder on your computer', 'plugin:dialog|open', 'Failed to select directory: HOME is not set'],
  ])('a failure to find %s is shown and carried into step 2 until a check starts', async (_d, choice, failing, message) => {
    renderWizard();
    host.rejectWith(failing, 'HOME is not set');
    click(choice);
    await waitFor(() => expect(alertText()).toBe(message));
    expect(button('Continue').disabled).toBe(true);
  });
});

describe('step 2, FFmpeg', () => {
  test('a check that finds FFmpeg goes to step 3 with Ready; Back shows the green box and Continue', async () => {
    host.answer('check_ffmpeg', true);
    host.answer('get_ffmpeg_path', '/usr/bin/ffmpeg');
    renderWizard();
    await toStepTwo();
    click('Check for FFmpeg');
    await screen.findByText('Ready to Start');
    expect(screen.getByText('Ready')).toBeTruthy();
    click('Back');
    expect(screen.getByText('FFmpeg is installed')).toBeTruthy();
    expect(screen.getByText('/usr/bin/ffmpeg')).toBeTruthy();
    expect(button('Continue')).toBeTruthy();
  });

  test('while checking the button reads Checking… and is disabled', async () => {
    const pending = host.hold('check_ffmpeg');
    renderWizard();
    await toStepTwo();
    click('Check for FFmpeg');
    expect(button('Checking…').disabled).toBe(true);
    await act(async () => pending[0]!.resolve(false));
    expect(screen.getByText('FFmpeg was not found on your system.')).toBeTruthy();
  });

  test.each([
    ['check answers false', () => host.answer('check_ffmpeg', false)],
    ['check fails', () => host.rejectWith('check_ffmpeg', 'ffmpeg is not configured. Please install or set the path in Settings.')],
    ['the path cannot be read', () => {
      host.answer('check_ffmpeg', true);
      host.rejectWith('get_ffmpeg_path', 'ffmpeg is not configured. Please install or set the path in Settings.');
    }],
  ])('not found when %s, silently', async (_d, arrange) => {
    arrange();
    renderWizard();
    await toStepTwo();
    click('Check for FFmpeg');
    await screen.findByText('FFmpeg was not found on your system.');
    expect(alertText()).toBeNull();
    expect(button('Skip for Now')).toBeTruthy();
    expect(button('Check Again')).toBeTruthy();
  });

  test('an installation shows Starting… at 0 until the first event, then each stage in order, then step 3', async () => {
    host.answer('check_ffmpeg', false);
    const pending = host.hold('install_ffmpeg');
    renderWizard();
    await toStepTwo();
    click('Check for FFmpeg');
    await screen.findByText('FFmpeg was not found on your system.');
    click('Install FFmpeg Automatically');

    const bar = () => screen.getByRole('progressbar', { name: 'FFmpeg installation' });
    const shown = () => [screen.getByTestId('install-progress').firstChild!.textContent, bar().getAttribute('aria-valuenow')];
    expect(shown()).toEqual(['Starting…', '0']);
    expect(button('Back').disabled).toBe(true);
    expect(button('Skip for Now').disabled).toBe(true);
    expect(screen.queryByRole('button', { name: 'Install FFmpeg Automatically' })).toBeNull();

    const seen: Array<Array<string | null>> = [];
    for (const [stage, percent] of [['Downloading ffmpeg…', 0], ['Extracting…', 60], ['Verifying…', 90], ['Done', 100]] as const) {
      act(() => host.emit('ffmpeg_install_progress', { percent, stage }));
      seen.push(shown());
    }
    expect(seen).toEqual([
      ['Downloading ffmpeg…', '0'],
      ['Extracting…', '60'],
      ['Verifying…', '90'],
      ['Done', '100'],
    ]);
    await act(async () => pending[0]!.resolve({ path: '/usr/bin/ffmpeg' }));
    expect(stepTitle()).toBe('Ready to Start');
    expect(screen.getByText('Ready')).toBeTruthy();
    // The subscription ends with the installation.
    act(() => host.emit('ffmpeg_install_progress', { percent: 5, stage: 'late' }));
    click('Back');
    expect(screen.queryByText('late')).toBeNull();
    expect(screen.getByText('/usr/bin/ffmpeg')).toBeTruthy();
  });

  test('a failed installation says why, stays not found and lets the user try again', async () => {
    host.answer('check_ffmpeg', false);
    host.rejectWith('install_ffmpeg', 'No ffmpeg was found on PATH. Install the ffmpeg package with your system\'s package manager.');
    renderWizard();
    await toStepTwo();
    click('Check for FFmpeg');
    await screen.findByText('FFmpeg was not found on your system.');
    click('Install FFmpeg Automatically');
    await waitFor(() =>
      expect(alertText()).toBe(
        "Installation failed: No ffmpeg was found on PATH. Install the ffmpeg package with your system's package manager.",
      ),
    );
    expect(screen.queryByRole('progressbar')).toBeNull();
    expect(button('Install FFmpeg Automatically')).toBeTruthy();
    expect(stepTitle()).toBe('Audio Processing');
  });
});

describe('step 3, finishing', () => {
  const answerFinish = (opened: unknown = { ok: true, corrupted: false }) => {
    host.answer('plugin:fs|exists', false);
    host.answer('plugin:fs|mkdir', null);
    host.answer('complete_setup', null);
    host.answer('init_database', opened);
  };

  test('skipping leads to Not installed; Finish makes the folders, completes setup, opens the database, then completes', async () => {
    answerFinish();
    const onComplete = renderWizard();
    await toStepThreeSkipping();
    expect(screen.getByText('Not installed')).toBeTruthy();
    expect(screen.getByText(`${library}/.nubo.db`)).toBeTruthy();
    const before = host.calls.length;
    click('Finish Setup');
    await waitFor(() => expect(onComplete).toHaveBeenCalledWith(library));
    expect(host.calls.slice(before)).toStrictEqual([
      { cmd: 'plugin:fs|exists', args: { path: library } },
      { cmd: 'plugin:fs|mkdir', args: { path: library, options: { recursive: true } } },
      { cmd: 'plugin:path|join', args: { paths: [library, 'projects'] } },
      { cmd: 'plugin:fs|mkdir', args: { path: `${library}/projects`, options: { recursive: true } } },
      { cmd: 'complete_setup', args: { libraryPath: library } },
      { cmd: 'init_database', args: { dbPath: `${library}/.nubo.db`, encryptionKey: '' } },
    ]);
  });

  test('a library folder that exists is not made again', async () => {
    answerFinish();
    host.answer('plugin:fs|exists', true);
    const onComplete = renderWizard();
    await toStepThreeSkipping();
    click('Finish Setup');
    await waitFor(() => expect(onComplete).toHaveBeenCalledTimes(1));
    expect(host.callsOf('plugin:fs|mkdir').map((call) => call.args.path)).toEqual([`${library}/projects`]);
  });

  test('a damaged database in the chosen folder fails the finish and never opens the application', async () => {
    answerFinish({ ok: false, corrupted: true });
    const onComplete = renderWizard();
    await toStepThreeSkipping();
    click('Finish Setup');
    await waitFor(() => expect(alertText()).toMatch(/^Setup failed: The chosen folder holds a library database \(\.nubo\.db\) that is damaged/));
    expect(onComplete).not.toHaveBeenCalled();
    expect(stepTitle()).toBe('Ready to Start');
    expect(button('Finish Setup').disabled).toBe(false);
  });

  test('a folder outside the home folder is refused with the folders Nubo may use', async () => {
    answerFinish();
    host.rejectWith('plugin:fs|mkdir', 'forbidden path: /mnt/elsewhere');
    renderWizard();
    await toStepThreeSkipping();
    click('Finish Setup');
    await waitFor(() =>
      expect(alertText()).toBe(
        `Setup failed: forbidden path: /mnt/elsewhere. Nubo may use only folders inside your home folder (${home}); choose a library location there.`,
      ),
    );
  });

  test.each([
    ['completing setup', 'complete_setup', 'Failed to save config: No space left on device (os error 28)'],
    ['opening the database', 'init_database', 'Failed to initialize database: Failed to open database'],
  ])('a failure while %s is shown after "Setup failed: " on step 3', async (_d, failing, text) => {
    answerFinish();
    host.rejectWith(failing, text);
    const onComplete = renderWizard();
    await toStepThreeSkipping();
    click('Finish Setup');
    await waitFor(() => expect(alertText()).toBe(`Setup failed: ${text}`));
    expect(onComplete).not.toHaveBeenCalled();
    expect(stepTitle()).toBe('Ready to Start');
  });

  test('while finishing the buttons are disabled and Finish reads Setting up…', async () => {
    answerFinish();
    const pending = host.hold('complete_setup');
    renderWizard();
    await toStepThreeSkipping();
    click('Finish Setup');
    await waitFor(() => expect(button('Setting up…').disabled).toBe(true));
    expect(button('Back').disabled).toBe(true);
    await act(async () => pending[0]!.resolve(null));
  });
});

test('a failed start-up check is shown from the start, and cleared when a check starts', async () => {
  host.answer('check_ffmpeg', false);
  renderWizard({ startupError: 'Failed to initialize database: Failed to open database' });
  expect(alertText()).toBe('Nubo could not open your library at start: Failed to initialize database: Failed to open database');
  await toStepTwo();
  expect(alertText()).not.toBeNull();
  click('Check for FFmpeg');
  await screen.findByText('FFmpeg was not found on your system.');
  expect(alertText()).toBeNull();
});
