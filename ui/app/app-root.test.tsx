import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import * as host from '../testing/fake-host';
import { AppRoot } from './app-root';
import { beginStartupCheck } from './startup-check';

vi.mock('../api/host', () => import('../testing/fake-host'));
// The dashboard stands in as a probe of the library the application was given.
vi.mock('../dashboard/dashboard-view', async () => {
  const { useLibraryPath } = await import('../shell/library-path');
  return { DashboardView: () => <p data-testid="library-probe">{useLibraryPath()}</p> };
});

const config = (overrides: Record<string, unknown> = {}) => ({
  library_path: '/home/u/Documents/Nubo',
  database_path: '/somewhere/else.db',
  ffmpeg_path: null,
  setup_complete: true,
  ...overrides,
});

let consoleError: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  host.resetHost();
  host.answer('get_app_settings', []);
  consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  vi.restoreAllMocks();
  document.documentElement.className = '';
});

const wizard = () => screen.findByTestId('setup-wizard');
const frame = () => screen.findByTestId('app-frame');
const corruptedDialog = () => screen.findByRole('alertdialog', { name: 'Database Corrupted' });

describe('the start-up check chooses what to show', () => {
  test('a library not set up yet shows the wizard and opens no database', async () => {
    host.answer('load_config', config({ setup_complete: false }));
    render(<AppRoot />);
    expect(screen.getByText('Loading...')).toBeTruthy();
    await wizard();
    expect(host.commandNames()).toEqual(['load_config']);
    expect(screen.queryByText('Loading...')).toBeNull();
  });

  test('a set-up library opens the database beside the library, not database_path, then shows the application', async () => {
    host.answer('load_config', config({ library_path: 'C:/Music/Lib' }));
    host.answer('init_database', { ok: true, corrupted: false });
    render(<AppRoot />);
    await frame();
    expect(host.callsOf('init_database')).toStrictEqual([
      { cmd: 'init_database', args: { dbPath: 'C:/Music/Lib/.nubo.db', encryptionKey: '', mustExist: true } },
    ]);
    expect(host.commandNames().slice(0, 2)).toEqual(['load_config', 'init_database']);
    expect(screen.queryByTestId('setup-wizard')).toBeNull();
  });

  test('the database is opened only after the configuration has answered', async () => {
    const pending = host.hold('load_config');
    host.answer('init_database', { ok: true, corrupted: false });
    render(<AppRoot />);
    await waitFor(() => expect(pending).toHaveLength(1));
    expect(host.callsOf('init_database')).toHaveLength(0);
    await act(async () => pending[0]!.resolve(config()));
    await frame();
  });

  test('a corrupted database shows the recovery dialog, whatever ok says', async () => {
    host.answer('load_config', config());
    host.answer('init_database', { ok: true, corrupted: true });
    render(<AppRoot />);
    await corruptedDialog();
    expect(screen.getByText(/could not be opened — it may be corrupted/)).toBeTruthy();
    expect(screen.queryByTestId('app-frame')).toBeNull();
  });

  test.each([
    ['the configuration cannot be read', 'load_config', 'Failed to load config: Failed to parse config file'],
    ['the database cannot be opened', 'init_database', 'Failed to initialize database: Failed to open database'],
  ])('when %s the wizard is shown and the error logged', async (_description, failing, text) => {
    host.answer('load_config', config());
    host.rejectWith(failing, text);
    render(<AppRoot />);
    await wizard();
    expect(consoleError).toHaveBeenCalledWith('Failed to check initialization:', text);
    // The wizard says why it is shown, so a user whose library failed does not set up a second one unawares.
    expect(screen.getByTestId('setup-error').textContent).toBe(`Nubo could not open your library at start: ${text}`);
  });

  test('a library not set up yet shows the wizard without an error', async () => {
    host.answer('load_config', config({ setup_complete: false }));
    render(<AppRoot />);
    await wizard();
    expect(screen.queryByTestId('setup-error')).toBeNull();
  });
});

describe('a check begun before the first drawing', () => {
  // Settles the check's answers before the root is drawn, as the first script does while the rest loads.
  const endedCheck = async () => {
    const run = beginStartupCheck();
    await act(async () => {
      await run.found;
    });
    return run;
  };

  test.each([
    ['a set-up library', () => host.answer('init_database', { ok: true, corrupted: false }), 'app-frame'],
    ['a library not set up yet', () => host.answer('load_config', config({ setup_complete: false })), 'setup-wizard'],
  ])('that has ended draws what it found for %s at once, with no loading state', async (_description, arrange, shown) => {
    host.answer('load_config', config());
    arrange();
    const run = await endedCheck();
    const calls = host.calls.length;
    act(() => {
      render(<AppRoot startupCheck={run} />);
    });
    expect(screen.queryByText('Loading...')).toBeNull();
    expect(screen.getByTestId(shown)).toBeTruthy();
    // The check is not run a second time.
    expect(host.calls.slice(calls).map((call) => call.cmd)).not.toContain('load_config');
  });

  test('that has ended on a corrupted database draws the recovery dialog at once', async () => {
    host.answer('load_config', config());
    host.answer('init_database', { ok: false, corrupted: true });
    const run = await endedCheck();
    act(() => {
      render(<AppRoot startupCheck={run} />);
    });
    expect(screen.getByRole('alertdialog', { name: 'Database Corrupted' })).toBeTruthy();
  });

  test('still under way shows the loading state until the host answers, and asks nothing twice', async () => {
    host.answer('load_config', config());
    const pending = host.hold('init_database');
    const run = beginStartupCheck();
    await waitFor(() => expect(pending).toHaveLength(1));
    render(<AppRoot startupCheck={run} />);
    expect(screen.getByText('Loading...')).toBeTruthy();
    await act(async () => pending[0]!.resolve({ ok: true, corrupted: false }));
    await frame();
    expect(host.callsOf('load_config')).toHaveLength(1);
    expect(host.callsOf('init_database')).toHaveLength(1);
  });
});

describe('the database-corrupted dialog', () => {
  beforeEach(() => {
    host.answer('load_config', config());
    host.answer('init_database', { ok: false, corrupted: true });
  });

  test('a restore that fails twice shows only the latest message and keeps the dialog', async () => {
    const texts = ['No backup found', 'Failed to restore: disk full'];
    host.answerWith('restore_from_backup', () => Promise.reject(texts.shift()));
    render(<AppRoot />);
    await corruptedDialog();
    const restore = screen.getByRole('button', { name: 'Restore from Backup' });

    fireEvent.click(restore);
    await screen.findByText('Restore failed: No backup found');
    fireEvent.click(screen.getByRole('button', { name: 'Restore from Backup' }));
    await screen.findByText('Restore failed: Failed to restore: disk full');

    expect(screen.queryByText('Restore failed: No backup found')).toBeNull();
    expect(screen.getByRole('alertdialog')).toBeTruthy();
  });

  test('while restoring the button reads "Restoring…" and is disabled; success shows the application', async () => {
    const pending = host.hold('restore_from_backup');
    render(<AppRoot />);
    await corruptedDialog();
    fireEvent.click(screen.getByRole('button', { name: 'Restore from Backup' }));

    const busy = await screen.findByRole('button', { name: 'Restoring…' });
    expect((busy as HTMLButtonElement).disabled).toBe(true);

    await act(async () => pending[0]!.resolve('/home/u/Documents/Nubo/.nubo.db'));
    await frame();
    expect(host.callsOf('restore_from_backup')).toStrictEqual([{ cmd: 'restore_from_backup', args: {} }]);
  });

  test('after a restore the application reads the settings of the restored database and applies its scheme', async () => {
    const scheme = {
      id: 'ocean',
      name: 'Ocean',
      seeds: {
        light: { primary: '200 80% 30%', background: '200 30% 98%', secondary: '200 30% 90%', destructive: '0 70% 45%' },
        dark: { primary: '200 80% 70%', background: '200 30% 8%', secondary: '200 30% 18%', destructive: '0 70% 45%' },
      },
    };
    // No database is open while the dialog shows; the restored one holds the user's scheme.
    host.rejectWith('get_app_settings', 'Database not initialized');
    host.answerWith('restore_from_backup', () => {
      host.answer('get_app_settings', [
        { key: 'color_schemes', value: JSON.stringify([scheme]), modified_date: '2026-01-01T00:00:00+00:00' },
        { key: 'active_color_scheme', value: 'ocean', modified_date: '2026-01-01T00:00:00+00:00' },
      ]);
      return '/home/u/Documents/Nubo/.nubo.db';
    });
    render(<AppRoot />);
    await corruptedDialog();
    fireEvent.click(screen.getByRole('button', { name: 'Restore from Backup' }));
    await frame();
    await waitFor(() => expect(document.documentElement.style.getPropertyValue('--background')).not.toBe(''));
    expect(host.callsOf('get_app_settings').length).toBeGreaterThanOrEqual(2);
    document.documentElement.removeAttribute('style');
  });

  test('Escape does not dismiss it', async () => {
    render(<AppRoot />);
    const dialog = await corruptedDialog();
    fireEvent.keyDown(dialog, { key: 'Escape' });
    expect(screen.getByRole('alertdialog')).toBeTruthy();
  });

  test('Quit asks the back end to end the application', async () => {
    host.answer('quit_application', null);
    render(<AppRoot />);
    await corruptedDialog();
    fireEvent.click(screen.getByRole('button', { name: 'Quit' }));
    expect(host.callsOf('quit_application')).toStrictEqual([{ cmd: 'quit_application', args: {} }]);
  });

  test('the dialog is drawn inside the theme provider', async () => {
    localStorage.setItem('nubo-theme', 'dark');
    render(<AppRoot />);
    await corruptedDialog();
    expect(document.documentElement.classList.contains('dark')).toBe(true);
    localStorage.clear();
  });
});

describe('a set-up library whose file is gone', { timeout: 20_000 }, () => {
  const libraryDb = '/home/u/Documents/Nubo/.nubo.db';
  const missingDialog = () => screen.findByRole('alertdialog', { name: 'Library Not Found' });
  // Answers init_database by path: the missing library, and any other as given.
  const libraries = (others: Record<string, unknown>) =>
    host.answerWith('init_database', (args) => {
      const { dbPath, mustExist } = args as { dbPath: string; mustExist?: boolean };
      if (dbPath === libraryDb && mustExist) return { ok: false, corrupted: false, missing: true };
      return others[dbPath] ?? { ok: true, corrupted: false, missing: false };
    });

  beforeEach(() => {
    host.answer('load_config', config());
    libraries({});
  });

  test('says where it was looked for and creates nothing until asked', async () => {
    render(<AppRoot />);
    const dialog = await missingDialog();
    expect(dialog.textContent).toContain(libraryDb);
    expect(screen.queryByText('No projects yet.')).toBeNull();
    expect(host.callsOf('init_database')).toHaveLength(1);
    expect(host.callsOf('plugin:fs|mkdir')).toHaveLength(0);
    fireEvent.keyDown(dialog, { key: 'Escape' });
    expect(screen.getByRole('alertdialog')).toBeTruthy();
  });

  test('Create Empty Library makes the folder, then opens a new library there', async () => {
    host.answer('plugin:fs|mkdir', null);
    render(<AppRoot />);
    await missingDialog();
    fireEvent.click(screen.getByRole('button', { name: 'Create Empty Library' }));
    await frame();
    expect(host.callsOf('init_database').map((call) => call.args)).toStrictEqual([
      { dbPath: libraryDb, encryptionKey: '', mustExist: true },
      { dbPath: libraryDb, encryptionKey: '' },
    ]);
    expect(host.commandNames().indexOf('plugin:fs|mkdir')).toBeLessThan(host.commandNames().lastIndexOf('init_database'));
  });

  test('Restore from Backup restores, and says why when it cannot', async () => {
    const texts = ['No backup found'];
    host.answerWith('restore_from_backup', () => (texts.length > 0 ? Promise.reject(texts.shift()) : libraryDb));
    render(<AppRoot />);
    await missingDialog();
    fireEvent.click(screen.getByRole('button', { name: 'Restore from Backup' }));
    await screen.findByText('Restore failed: No backup found');
    fireEvent.click(screen.getByRole('button', { name: 'Restore from Backup' }));
    await frame();
    expect(host.callsOf('init_database')).toHaveLength(1);
  });

  test('Choose Another Folder opens a library found there and records it; an empty choice is refused', async () => {
    libraries({ '/media/old/.nubo.db': { ok: false, corrupted: false, missing: true } });
    const choices = ['/media/old', '/media/moved/Nubo'];
    host.answerWith('plugin:dialog|open', () => choices.shift() ?? null);
    host.answer('complete_setup', null);
    render(<AppRoot />);
    await missingDialog();

    fireEvent.click(screen.getByRole('button', { name: 'Choose Another Folder' }));
    await screen.findByText('No library file was found at /media/old/.nubo.db either.');
    expect(host.callsOf('complete_setup')).toHaveLength(0);

    fireEvent.click(screen.getByRole('button', { name: 'Choose Another Folder' }));
    expect((await screen.findByTestId('library-probe')).textContent).toBe('/media/moved/Nubo');
    expect(host.callsOf('complete_setup')).toStrictEqual([
      { cmd: 'complete_setup', args: { libraryPath: '/media/moved/Nubo' } },
    ]);
    expect(host.callsOf('init_database').map((call) => call.args)).toContainEqual({
      dbPath: '/media/moved/Nubo/.nubo.db',
      encryptionKey: '',
      mustExist: true,
    });
  });
});

describe('the wizard, drawn before the library opens, takes light or dark without reading settings', () => {
  const desktop = { matches: false, listeners: new Set<(event: { matches: boolean }) => void>() };
  beforeEach(() => {
    desktop.listeners.clear();
    window.matchMedia = vi.fn(() => ({
      get matches() {
        return desktop.matches;
      },
      addEventListener: (_type: string, listener: (event: { matches: boolean }) => void) => desktop.listeners.add(listener),
      removeEventListener: (_type: string, listener: (event: { matches: boolean }) => void) =>
        desktop.listeners.delete(listener),
    })) as unknown as typeof window.matchMedia;
  });
  afterEach(() => localStorage.clear());

  test.each([
    { stored: null, desktopDark: true, dark: true },
    { stored: null, desktopDark: false, dark: false },
    { stored: 'system', desktopDark: true, dark: true },
    { stored: 'light', desktopDark: true, dark: false },
    { stored: 'dark', desktopDark: false, dark: true },
  ])('stored $stored on a desktop dark=$desktopDark: dark=$dark', async ({ stored, desktopDark, dark }) => {
    if (stored) localStorage.setItem('nubo-theme', stored);
    desktop.matches = desktopDark;
    host.answer('load_config', config({ setup_complete: false }));
    render(<AppRoot />);
    await wizard();
    expect(document.documentElement.classList.contains('dark')).toBe(dark);
    expect(host.callsOf('get_app_settings')).toHaveLength(0);
  });

  test('it follows the desktop turning dark while it is shown', async () => {
    desktop.matches = false;
    host.answer('load_config', config({ setup_complete: false }));
    render(<AppRoot />);
    await wizard();
    act(() => {
      desktop.matches = true;
      for (const listener of desktop.listeners) listener({ matches: true });
    });
    expect(document.documentElement.classList.contains('dark')).toBe(true);
  });
});

test('finishing the wizard shows the application on the library just chosen', async () => {
  host.answer('load_config', config({ setup_complete: false, library_path: '/home/u/Documents/Nubo' }));
  host.answer('plugin:path|resolve_directory', '/home/u');
  host.answer('plugin:dialog|open', '/home/u/Music/Lib');
  host.answer('check_ffmpeg', false);
  host.answer('plugin:fs|exists', true);
  host.answer('plugin:path|join', '/home/u/Music/Lib/projects');
  host.answer('plugin:fs|mkdir', null);
  host.answer('complete_setup', null);
  host.answer('init_database', { ok: true, corrupted: false });
  render(<AppRoot />);
  await wizard();
  fireEvent.click(screen.getByRole('button', { name: /Choose Custom Location/ }));
  await screen.findByText('/home/u/Music/Lib');
  fireEvent.click(screen.getByRole('button', { name: 'Continue' }));
  fireEvent.click(screen.getByRole('button', { name: 'Skip for Now' }));
  fireEvent.click(screen.getByRole('button', { name: 'Finish Setup' }));
  expect((await screen.findByTestId('library-probe')).textContent).toBe('/home/u/Music/Lib');
});
