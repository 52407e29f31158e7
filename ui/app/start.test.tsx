import { act, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import * as host from '../testing/fake-host';
import { bootPage } from './boot';
import { documentationUrl, longestSplashWaitForCheck, startPage, suppressContextMenu, windowLabelFor } from './start';
import { beginStartupCheck, type StartupCheckRun } from './startup-check';

vi.mock('../api/host', () => import('../testing/fake-host'));

beforeEach(() => host.resetHost());
afterEach(() => {
  document.body.innerHTML = '';
  document.removeEventListener('contextmenu', suppressContextMenu);
  vi.restoreAllMocks();
});

function splash() {
  document.body.innerHTML =
    '<div id="root"><p>Loading…</p><div class="help-note"><a id="help-link" href="#">site</a></div></div>';
  return document.getElementById('root')!;
}

test('start-up asks for the audio server first, builds the first menu, then reads the configuration', async () => {
  host.answer('get_audio_server_port', [41234, 'ab'.repeat(16)]);
  host.answer('plugin:menu|new', 7);
  host.answer('plugin:menu|set_as_app_menu', null);
  host.answer('load_config', {
    library_path: '/l',
    database_path: '/l/.nubo.db',
    ffmpeg_path: null,
    setup_complete: false,
  });
  const root = splash();
  await act(() => bootPage(root, () => import('./start')));
  await screen.findByTestId('setup-wizard');
  expect(host.commandNames().slice(0, 3)).toEqual(['get_audio_server_port', 'plugin:menu|new', 'load_config']);
  expect(host.callsOf('plugin:menu|set_as_app_menu')).toStrictEqual([{ cmd: 'plugin:menu|set_as_app_menu', args: { rid: 7 } }]);
  expect(host.callsOf('load_config')).toHaveLength(1);
  expect(host.callsOf('init_database')).toHaveLength(0);
  expect(root.textContent).not.toContain('Loading…');
});

describe('the first script', () => {
  const rest = () => {
    const started: Array<{ root: HTMLElement; check: StartupCheckRun }> = [];
    const load = vi.fn(async () => ({
      startPage: (root: HTMLElement, check: StartupCheckRun) => void started.push({ root, check }),
    }));
    return { load, started };
  };

  test('sends the first command at once, the others once the splash has had its frame, before the rest loads', async () => {
    host.answer('get_audio_server_port', [41234, 'ab'.repeat(16)]);
    host.answer('plugin:menu|new', 3);
    host.answer('plugin:menu|set_as_app_menu', null);
    host.answer('load_config', { library_path: '/l', database_path: '', ffmpeg_path: null, setup_complete: true });
    host.answer('init_database', { ok: true, corrupted: false, missing: false });
    const frames: FrameRequestCallback[] = [];
    vi.spyOn(window, 'requestAnimationFrame').mockImplementation((callback) => frames.push(callback));
    const root = splash();
    const { load, started } = rest();
    let loaded: () => void = () => {};
    load.mockImplementationOnce(async () => {
      // The rest is still loading: the host answers the check meanwhile.
      await new Promise<void>((resolve) => (loaded = resolve));
      return { startPage: (at: HTMLElement, check: StartupCheckRun) => void started.push({ root: at, check }) };
    });
    const booted = bootPage(root, load);
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(host.commandNames()).toEqual(['get_audio_server_port']);
    expect(load).not.toHaveBeenCalled();
    expect(frames).toHaveLength(1);
    frames[0]!(performance.now());
    await waitFor(() => expect(load).toHaveBeenCalledTimes(1));
    await waitFor(() =>
      expect(host.commandNames()).toEqual([
        'get_audio_server_port', 'plugin:menu|new', 'load_config', 'plugin:menu|set_as_app_menu', 'init_database',
      ]),
    );
    expect(started).toHaveLength(0);
    loaded();
    await booted;
    expect(load).toHaveBeenCalledTimes(1);
    expect(started).toHaveLength(1);
    expect(started[0]!.root).toBe(root);
    expect(started[0]!.check.result).toStrictEqual({
      libraryPath: '/l', setupComplete: true, databaseCorrupted: false, libraryMissing: false, error: '',
    });
  });

  // The first script can run after the page's first paint; a frame more would only hold the start.
  test('loads the rest without waiting for a frame when the splash is painted already', async () => {
    host.answer('get_audio_server_port', [41234, 'ab'.repeat(16)]);
    host.answer('plugin:menu|new', 3);
    host.answer('plugin:menu|set_as_app_menu', null);
    host.answer('load_config', { library_path: '/l', database_path: '', ffmpeg_path: null, setup_complete: false });
    const paint = { name: 'first-contentful-paint', entryType: 'paint' } as PerformanceEntry;
    vi.spyOn(performance, 'getEntriesByType').mockImplementation((type) => (type === 'paint' ? [paint] : []));
    const frame = vi.spyOn(window, 'requestAnimationFrame').mockImplementation(() => 1);
    const root = splash();
    const { load, started } = rest();
    const booted = bootPage(root, load);
    // In the same task: the menu, the check and the rest are asked for before anything else runs.
    expect(load).toHaveBeenCalledTimes(1);
    expect(host.commandNames()).toEqual(['get_audio_server_port', 'plugin:menu|new', 'load_config']);
    await booted;
    expect(started.map((start) => start.root)).toEqual([root]);
    expect(frame).not.toHaveBeenCalled();
  });

  // The start page asks for the style sheet for print, so it does not hold the first paint.
  test.each([
    ['loads', 'load', 'all'],
    ['fails to load', 'error', 'print'],
  ])('draws the application only once the style sheet %s, applying it to the screen', async (_, event, media) => {
    host.answer('get_audio_server_port', [41234, 'ab'.repeat(16)]);
    host.answer('load_config', { library_path: '/l', database_path: '', ffmpeg_path: null, setup_complete: false });
    vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(window, 'requestAnimationFrame').mockImplementation(() => 1);
    const root = splash();
    const sheet = document.createElement('link');
    sheet.rel = 'stylesheet';
    sheet.media = 'print';
    document.head.append(sheet);
    const { load, started } = rest();
    const booted = bootPage(root, load);
    await waitFor(() => expect(load).toHaveBeenCalledTimes(1));
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(started).toHaveLength(0);
    expect(sheet.media).toBe('print');
    sheet.dispatchEvent(new Event(event));
    await booted;
    expect(started).toHaveLength(1);
    expect(sheet.media).toBe(media);
    sheet.remove();
  });

  test('starts the rest all the same in a window that draws no frame', async () => {
    // The menu and the check are not answered here; each says so on the console.
    vi.spyOn(console, 'error').mockImplementation(() => {});
    host.answer('get_audio_server_port', [41234, 'ab'.repeat(16)]);
    vi.spyOn(window, 'requestAnimationFrame').mockImplementation(() => 1);
    const root = splash();
    const { load, started } = rest();
    await bootPage(root, load);
    expect(started.map((start) => start.root)).toEqual([root]);
  });
});

describe('the rest of the page, given a check under way', () => {
  const notSetUp = { library_path: '/l', database_path: '', ffmpeg_path: null, setup_complete: false };

  // Every text the root showed, in order, from the splash on.
  const watchRoot = (root: HTMLElement) => {
    const shown: string[] = [];
    const observer = new MutationObserver(() => shown.push(root.textContent ?? ''));
    observer.observe(root, { childList: true, subtree: true });
    return shown;
  };

  test('keeps the splash until the check ends, then draws what it found, with no loading state', async () => {
    const pending = host.hold('load_config');
    const root = splash();
    const check = beginStartupCheck();
    const shown = watchRoot(root);
    act(() => startPage(root, check));
    expect(root.textContent).toContain('Loading…');
    await act(async () => pending[0]!.resolve(notSetUp));
    await screen.findByTestId('setup-wizard');
    expect(shown.some((text) => text.includes('Loading...'))).toBe(false);
  });

  test('draws the loading state in its place once the longest wait has passed, then what the check found', async () => {
    const pending = host.hold('load_config');
    const waits: Array<() => void> = [];
    const realTimeout = window.setTimeout;
    vi.spyOn(window, 'setTimeout').mockImplementation(((callback: () => void, delay?: number) => {
      if (delay === longestSplashWaitForCheck) return waits.push(callback);
      return realTimeout(callback, delay);
    }) as typeof window.setTimeout);
    const root = splash();
    act(() => startPage(root, beginStartupCheck()));
    expect(waits).toHaveLength(1);
    act(() => waits[0]!());
    expect(screen.getByText('Loading...')).toBeTruthy();
    expect(root.textContent).not.toContain('Loading…');
    await act(async () => pending[0]!.resolve(notSetUp));
    await screen.findByTestId('setup-wizard');
  });
});

test('a click on the help link opens the documentation in its own window', async () => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  host.answer('plugin:webview|create_webview_window', null);
  host.answer('load_config', { library_path: '/l', database_path: '', ffmpeg_path: null, setup_complete: false });
  document.body.innerHTML = '<div id="root"><div class="help-note"><a id="help-link" href="#">site</a></div></div>';
  // Held before start-up: drawing the page removes the splash and its link.
  const link = document.getElementById('help-link')!;
  act(() => startPage(document.getElementById('root')!, beginStartupCheck()));
  link.click();
  await waitFor(() => expect(host.callsOf('plugin:webview|create_webview_window')).toHaveLength(1));
  expect(host.callsOf('plugin:webview|create_webview_window')[0]!.args).toStrictEqual({
    options: {
      label: 'nubo-documentation',
      title: 'Nubo Documentation',
      url: documentationUrl,
      width: 555,
      height: 777,
      visible: true,
      center: true,
    },
  });
});

test.each([
  ['Nubo Documentation', 'nubo-documentation'],
  ['  Help:  Getting   Started! ', '-help-getting-started-'],
  ['snake_case Title 2', 'snake_case-title-2'],
])('the help window for "%s" is labelled %s', (title, label) => {
  expect(windowLabelFor(title)).toBe(label);
});

describe('the page context menu', () => {
  const contextMenuOn = (element: Element) => {
    const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    element.dispatchEvent(event);
    return event.defaultPrevented ? 'suppressed' : 'shown';
  };

  beforeEach(() => document.addEventListener('contextmenu', suppressContextMenu));

  test.each([
    ['plain text', '<p id="t">Projects</p>', 'suppressed'],
    ['a button', '<button id="t">Save</button>', 'suppressed'],
    ['a checkbox', '<input id="t" type="checkbox">', 'suppressed'],
    ['a text field', '<input id="t" type="text">', 'shown'],
    ['an e-mail field', '<input id="t" type="email">', 'shown'],
    ['a text area', '<textarea id="t"></textarea>', 'shown'],
  ])('on %s with nothing selected it is %s', (_description, html, expected) => {
    document.body.innerHTML = html;
    expect(contextMenuOn(document.getElementById('t')!)).toBe(expected);
  });

  test('on plain text with a word selected it is shown', () => {
    document.body.innerHTML = '<p id="t">Projects list</p>';
    const text = document.getElementById('t')!.firstChild!;
    const range = document.createRange();
    range.setStart(text, 0);
    range.setEnd(text, 8);
    window.getSelection()!.removeAllRanges();
    window.getSelection()!.addRange(range);
    expect(contextMenuOn(document.getElementById('t')!)).toBe('shown');
    window.getSelection()!.removeAllRanges();
  });
});
