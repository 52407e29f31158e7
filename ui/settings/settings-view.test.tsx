import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import type { AppConfig } from '../api/types';
import * as host from '../testing/fake-host';
import { ThemeProvider } from '../theme/theme-provider';
import { SettingsView } from './settings-view';

vi.mock('../api/host', () => import('../testing/fake-host'));

const config: AppConfig = {
  library_path: '/home/u/Music',
  database_path: '/home/u/Music/.nubo.db',
  ffmpeg_path: '/usr/bin/ffmpeg',
  setup_complete: true,
};
const backupPath = '/home/u/.local/share/com.tombrefi.nubo/backups/nubo_backup.db';

function answerPage({ interval }: { interval?: string } = {}) {
  host.answer('load_config', config);
  host.answer('check_ffmpeg', true);
  host.answer('get_ffmpeg_path', '/usr/bin/ffmpeg');
  host.answer(
    'get_app_settings',
    interval === undefined ? [] : [{ key: 'backup_interval_minutes', value: interval, modified_date: '' }],
  );
  host.answer('get_backup_info', { backup_path: backupPath, exists: false, modified: null });
  host.answer('save_config', null);
  host.answer('set_app_setting', null);
  host.answer('plugin:fs|stat', { isFile: false, isDirectory: true });
}

const settle = () => act(async () => {});
const wait = (ms: number) => act(async () => vi.advanceTimersByTime(ms));
const text = () => document.body.textContent ?? '';
const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;
const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const type = (label: string, value: string) => fireEvent.change(field(label), { target: { value } });
const saveMessage = () => screen.getByTestId('save-message').textContent;
const backupMessage = () => screen.getByTestId('backup-message').textContent;
const settingWrites = (key: string) => host.callsOf('set_app_setting').filter((call) => call.args.key === key);

async function showPage() {
  render(
    <ThemeProvider>
      <SettingsView />
    </ThemeProvider>,
  );
  await settle();
  await settle();
}

async function save() {
  fireEvent.click(button('Save Settings'));
  await settle();
  await settle();
}

beforeEach(() => {
  host.resetHost();
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllEnvs();
  document.documentElement.removeAttribute('style');
});

describe('saving', () => {
  test.each([
    ['a path with outer spaces is trimmed', '  /opt/ff/ffmpeg  ', '/opt/ff/ffmpeg'],
    ['a blank path is stored as none', '   ', null],
  ])('%s; the interval goes as typed', async (_case, typed, stored) => {
    answerPage();
    await showPage();
    expect(field('Auto-backup interval (minutes)').value).toBe('30');
    type('Custom FFmpeg Path', typed);
    type('Auto-backup interval (minutes)', '2000');
    await save();
    expect(host.callsOf('save_config')[0]!.args).toStrictEqual({ config: { ...config, ffmpeg_path: stored } });
    expect(settingWrites('backup_interval_minutes').map((call) => call.args.value)).toEqual(['2000']);
    // The check runs again after a save.
    expect(host.callsOf('check_ffmpeg')).toHaveLength(2);
  });

  test('"Saved." goes after 2 seconds; an error stays until the next save', async () => {
    answerPage({ interval: '0' });
    await showPage();
    expect(field('Auto-backup interval (minutes)').value).toBe('0');
    await save();
    expect(saveMessage()).toBe('Saved.');
    await wait(1999);
    expect(saveMessage()).toBe('Saved.');
    await wait(1);
    expect(saveMessage()).toBe('');

    host.rejectWith('set_app_setting', 'Database not initialized');
    await save();
    expect(saveMessage()).toBe('Error: Database not initialized');
    expect(screen.getByTestId('save-message').className).toContain('text-destructive');
    await wait(60_000);
    expect(saveMessage()).toBe('Error: Database not initialized');
  });

  test('"Saving…" while the save runs, the check after it included', async () => {
    answerPage();
    await showPage();
    const check = host.hold('check_ffmpeg');
    fireEvent.click(button('Save Settings'));
    await settle();
    expect(button('Saving…').disabled).toBe(true);
    await act(async () => check[0]!.resolve(true));
    await settle();
    expect(button('Save Settings').disabled).toBe(false);
  });
});

describe('the library folder', () => {
  test('"Database Path" follows the field, and shows the stored path while the field is empty', async () => {
    answerPage();
    await showPage();
    type('Library Folder', 'C:\\Music');
    expect(text()).toContain('C:\\Music/.nubo.db');
    type('Library Folder', '');
    expect(text()).toContain('/home/u/Music/.nubo.db');
    fireEvent.click(button('Open in Finder/Explorer'));
    expect(host.callsOf('open_file')).toEqual([]);
  });

  test.each([
    ['empty', '', null, 'Error: The library folder cannot be empty.'],
    ['missing', '/home/u/Gone', 'reject', 'Error: The library folder "/home/u/Gone" is not an existing folder.'],
    ['a file', '/home/u/notes.txt', { isFile: true, isDirectory: false }, 'Error: The library folder "/home/u/notes.txt" is not an existing folder.'],
    ['out of reach', '/srv/music', 'forbidden', 'Error: The library folder "/srv/music" is outside the folders Nubo may use (your home folder).'],
    ['relative', 'Music', null, 'Error: The library folder "Music" is not a full path; give the whole path, starting with "/".'],
  ])('a folder that is %s is refused with a clear message and nothing is saved', async (_case, path, stat, message) => {
    answerPage();
    if (stat === 'reject') host.rejectWith('plugin:fs|stat', 'cannot read the metadata of /home/u/Gone');
    else if (stat === 'forbidden') host.rejectWith('plugin:fs|stat', 'forbidden path: /srv/music');
    else if (stat) host.answer('plugin:fs|stat', stat);
    await showPage();
    type('Library Folder', path);
    await save();
    expect(saveMessage()).toBe(message);
    expect(field('Library Folder').getAttribute('aria-invalid')).toBe('true');
    expect(host.callsOf('save_config')).toEqual([]);
    expect(host.callsOf('set_app_setting')).toEqual([]);

    // Another folder typed in: the refusal of the old one goes with it.
    type('Library Folder', '/home/u/Music');
    expect(saveMessage()).toBe('');
    expect(field('Library Folder').getAttribute('aria-invalid')).toBeNull();
  });

  test('an existing folder, typed or chosen in the folder dialog (opened at the current library), is saved', async () => {
    answerPage();
    host.answer('plugin:dialog|open', '/home/u/Other');
    await showPage();
    fireEvent.click(button('Choose library folder'));
    await settle();
    expect(field('Library Folder').value).toBe('/home/u/Other');
    expect(host.callsOf('plugin:dialog|open')[0]!.args).toStrictEqual({
      options: { directory: true, multiple: false, defaultPath: '/home/u/Music' },
    });
    await save();
    expect(host.callsOf('plugin:fs|stat')[0]!.args).toEqual({ path: '/home/u/Other' });
    expect((host.callsOf('save_config')[0]!.args.config as AppConfig).library_path).toBe('/home/u/Other');
    expect(saveMessage()).toBe('Saved.');
  });
});

describe('loads that fail', () => {
  test('settings that cannot be read: the failure shows, the interval is not shown as "30", nothing can be saved', async () => {
    answerPage();
    host.rejectWith('get_app_settings', 'database is locked');
    await showPage();
    const failures = screen.getAllByRole('alert').map((alert) => alert.textContent);
    expect(failures.some((failure) => failure?.includes('The stored settings could not be read'))).toBe(true);
    expect(field('Auto-backup interval (minutes)').value).toBe('');
    expect(field('Auto-backup interval (minutes)').disabled).toBe(true);
    expect(button('Save Settings').disabled).toBe(true);
    expect(button('New Scheme').disabled).toBe(true);
    fireEvent.click(button('Save Settings'));
    await settle();
    expect(host.callsOf('save_config')).toEqual([]);
    expect(host.callsOf('set_app_setting')).toEqual([]);
  });

  test('a configuration that cannot be read is reported, not left on "Loading settings…"', async () => {
    answerPage();
    host.rejectWith('load_config', 'Failed to load config: Failed to parse config file');
    await showPage();
    expect(screen.getByRole('alert').textContent).toBe(
      'The settings could not be loaded: Failed to load config: Failed to parse config file',
    );
    expect(screen.queryByRole('button', { name: 'Save Settings' })).toBeNull();
  });
});

describe('FFmpeg', () => {
  test.each([
    ['found and running', () => {}, 'Found at /usr/bin/ffmpeg', 'Re-install ffmpeg'],
    ['configured but failing its test run', () => host.answer('check_ffmpeg', false), 'Not found', 'Auto-install ffmpeg'],
    ['not configured', () => host.rejectWith('get_ffmpeg_path', 'FFmpeg path not configured'), 'Not found', 'Auto-install ffmpeg'],
  ])('%s', async (_case, arrange, line, offer) => {
    answerPage();
    arrange();
    await showPage();
    expect(screen.getByTestId('ffmpeg-status').textContent).toBe(`${line}Re-check`);
    expect(button(offer)).toBeTruthy();
  });

  test('while checking no install is offered; Re-check checks again', async () => {
    answerPage();
    await showPage();
    const check = host.hold('check_ffmpeg');
    fireEvent.click(button('Re-check'));
    await settle();
    expect(screen.getByTestId('ffmpeg-status').textContent).toBe('Checking…Re-check');
    expect(screen.queryByRole('button', { name: /install ffmpeg/ })).toBeNull();
    await act(async () => check[0]!.resolve(true));
    await settle();
    expect(button('Re-install ffmpeg')).toBeTruthy();
  });

  test('an installation from the dialog fills the field, closes the dialog and checks again', async () => {
    // A program built with an FFmpeg download, whose installation lands in the data folder.
    vi.stubEnv('VITE_NUBO_FFMPEG_DOWNLOADS', '1');
    answerPage();
    host.answer('check_ffmpeg', false);
    await showPage();
    fireEvent.click(button('Auto-install ffmpeg'));
    host.answer('install_ffmpeg', { path: '/home/u/.local/share/com.tombrefi.nubo/ffmpeg/ffmpeg' });
    host.answer('check_ffmpeg', true);
    host.answer('get_ffmpeg_path', '/home/u/.local/share/com.tombrefi.nubo/ffmpeg/ffmpeg');
    fireEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name: 'Install' }));
    await settle();
    await settle();
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(field('Custom FFmpeg Path').value).toBe('/home/u/.local/share/com.tombrefi.nubo/ffmpeg/ffmpeg');
    expect(screen.getByTestId('ffmpeg-status').textContent).toContain('Found at /home/u/.local/share');
  });
});

describe('backups', () => {
  test('Backup Now shows "Backing up…" until the back end reports the end, then "Backup written." for 2 seconds', async () => {
    answerPage();
    host.answer('trigger_backup', null);
    await showPage();
    expect(text()).toContain(`Location: ${backupPath}`);
    expect(text()).toContain('No backup exists yet.');
    expect(text()).toContain('Set to 0 to disable timed backups.');
    expect(text()).not.toContain('after every intentional change');

    fireEvent.click(button('Backup Now'));
    await settle();
    expect(backupMessage()).toBe('Backing up…');
    await wait(10_000);
    expect(backupMessage()).toBe('Backing up…');

    host.answer('get_backup_info', { backup_path: backupPath, exists: true, modified: '2026-12-17 11:02:03' });
    await act(async () => host.emit('backup:status', 'running'));
    await act(async () => host.emit('backup:status', 'done'));
    expect(backupMessage()).toBe('Backup written.');
    expect(text()).toContain('Last backup: 2026-12-17 11:02:03');
    await wait(2000);
    expect(backupMessage()).toBe('');
  });

  test('a copy that fails after the command answered shows "Failed: " and its reason, and it stays', async () => {
    answerPage();
    host.answer('trigger_backup', null);
    await showPage();
    fireEvent.click(button('Backup Now'));
    await settle();
    await act(async () => host.emit('backup:status', 'error:Backup dest failed: No space left on device (os error 28)'));
    expect(backupMessage()).toBe('Failed: Backup dest failed: No space left on device (os error 28)');
    await wait(60_000);
    expect(backupMessage()).toBe('Failed: Backup dest failed: No space left on device (os error 28)');
  });

  test('a refused command shows its error; statuses of timed backups only refresh the lines', async () => {
    answerPage();
    host.rejectWith('trigger_backup', 'Database not initialized');
    await showPage();
    fireEvent.click(button('Backup Now'));
    await settle();
    expect(backupMessage()).toBe('Failed: Database not initialized');

    host.answer('get_backup_info', { backup_path: backupPath, exists: true, modified: '2026-12-17 12:00:00' });
    await act(async () => host.emit('backup:status', 'error:timed copy failed'));
    await act(async () => host.emit('backup:status', 'done'));
    expect(backupMessage()).toBe('Failed: Database not initialized');
    expect(text()).toContain('Last backup: 2026-12-17 12:00:00');
  });
});
