import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import * as host from '../testing/fake-host';
import { loadLazyCode } from '../testing/lazy-code';
import { JobsProvider } from '../jobs/jobs-provider';
import { AudioPlayerProvider } from '../player/audio-player-provider';
import { AppFrame } from './frame';
import { LibraryPathProvider } from '../shell/library-path';
import { routeMenuClicks, setMenuActionHandler } from './menu';
import { ModalProvider } from './dialogs';
import { KeptListsProvider } from '../shell/kept-lists';
import { dashboardTab, TabProvider, tabsStorageKey, type Tab } from '../shell/tabs';

vi.mock('../api/host', () => import('../testing/fake-host'));
loadLazyCode();

const detail = (id: string, title: string, route = '/projects/detail'): Tab => ({
  id: `${route}-${id}`,
  type: 'detail',
  route,
  title,
  data: { id, name: title },
});

function renderFrame(stored?: Tab[]) {
  if (stored) localStorage.setItem(tabsStorageKey, JSON.stringify(stored));
  return render(
    <LibraryPathProvider path="/home/u/Music Library">
      <TabProvider>
        <KeptListsProvider>
          <ModalProvider>
            <AudioPlayerProvider>
              <JobsProvider>
                <AppFrame />
              </JobsProvider>
            </AudioPlayerProvider>
          </ModalProvider>
        </KeptListsProvider>
      </TabProvider>
    </LibraryPathProvider>,
  );
}

const strip = () => screen.getByRole('tablist', { name: 'Open tabs' });
const stripTitles = () => within(strip()).getAllByRole('tab').map((tab) => tab.textContent);
const activeTitle = () => within(strip()).getByRole('tab', { selected: true }).textContent;
const press = (key: string, modifiers: Partial<KeyboardEventInit> = {}, target: Element | Window = window) => {
  const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...modifiers });
  act(() => {
    target.dispatchEvent(event);
  });
  return event;
};

// Entries 100 px wide side by side, in a strip that shows 250 px of them.
function layOutNarrowStrip() {
  vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (this: HTMLElement) {
    const list = this.getAttribute('role') === 'tablist' ? this : this.closest<HTMLElement>('[role=tablist]');
    if (!list) return new DOMRect(0, 0, 0, 0);
    if (this === list) return new DOMRect(0, 0, 250, 32);
    const at = Array.from(list.children).indexOf(this);
    return new DOMRect(at * 100 - list.scrollLeft, 0, 100, 32);
  });
}

let stopMenuClicks: () => void;
beforeEach(() => {
  host.resetHost();
  localStorage.clear();
  host.answer('plugin:app|version', '0.4.4');
  host.answer('plugin:menu|new', 1);
  host.answer('plugin:menu|set_as_app_menu', null);
  // The dashboard and projects views load their lists when shown.
  host.answer('get_projects', []);
  host.answer('get_tasks', []);
  stopMenuClicks = routeMenuClicks();
});
afterEach(() => {
  stopMenuClicks();
  setMenuActionHandler(null);
  vi.restoreAllMocks();
});

describe('the sidebar', () => {
  test('an item opens its page tab titled with its name, once, and is highlighted while that tab is active', () => {
    renderFrame();
    const projects = screen.getByRole('button', { name: 'Projects' });
    fireEvent.click(projects);
    fireEvent.click(projects);
    expect(stripTitles()).toEqual(['Dashboard', 'Projects']);
    expect(projects.getAttribute('aria-current')).toBe('page');
    expect(screen.getByRole('button', { name: 'Dashboard' }).getAttribute('aria-current')).toBeNull();
  });

  test('a detail tab highlights no item', () => {
    renderFrame([dashboardTab, detail('p1', 'Album')]);
    fireEvent.click(within(strip()).getByText('Album'));
    const current = screen.getAllByRole('button').filter((button) => button.getAttribute('aria-current') === 'page');
    expect(current).toEqual([]);
  });
});

describe('the tab strip', () => {
  test('stored tabs come back at the first showing, with the dashboard active and its view shown', async () => {
    renderFrame([dashboardTab, detail('p1', 'Album'), detail('t1', 'Mix vocals', '/tasks/detail')]);
    expect(stripTitles()).toEqual(['Dashboard', 'Album', 'Mix vocals']);
    expect(activeTitle()).toBe('Dashboard');
    expect(await screen.findByRole('heading', { name: 'Dashboard' })).toBeTruthy();
  });

  test('with only the dashboard there is no close button; a close click closes without activating', () => {
    renderFrame();
    expect(within(strip()).queryAllByRole('button')).toEqual([]);
    fireEvent.click(screen.getByRole('button', { name: 'Projects' }));
    fireEvent.click(screen.getByRole('button', { name: 'Tasks' }));
    fireEvent.click(within(strip()).getByText('Dashboard'));
    fireEvent.click(screen.getByRole('button', { name: 'Close Projects' }));
    expect(stripTitles()).toEqual(['Dashboard', 'Tasks']);
    expect(activeTitle()).toBe('Dashboard');
    expect(screen.queryByRole('button', { name: 'Close Dashboard' })).toBeNull();
  });

  test.each(['constructor', '__proto__', 'hasOwnProperty', 'valueOf'])(
    'a stored tab whose route is %s shows no view, and the frame stays',
    async (route) => {
      vi.spyOn(console, 'error').mockImplementation(() => {});
      renderFrame([dashboardTab, { id: 'odd', type: 'page', route, title: 'Odd' }]);
      fireEvent.click(within(strip()).getByText('Odd'));
      expect(activeTitle()).toBe('Odd');
      expect(screen.getByRole('main').childElementCount).toBe(0);
      fireEvent.click(within(strip()).getByText('Dashboard'));
      expect(await screen.findByRole('heading', { name: 'Dashboard' })).toBeTruthy();
    },
  );

  test('Enter on a focused tab shows it; Space picks it up to move it instead', async () => {
    renderFrame([dashboardTab, detail('p1', 'Album'), detail('p2', 'Single')]);
    // The drag support comes with the second tab.
    await waitFor(() => expect(within(strip()).getAllByRole('tab')[0]!.getAttribute('aria-roledescription')).toBe('sortable'));
    const album = within(strip()).getByRole('tab', { name: /Album/ });
    const single = within(strip()).getByRole('tab', { name: /Single/ });
    album.focus();
    fireEvent.keyDown(album, { key: 'Enter', code: 'Enter' });
    expect(activeTitle()).toBe('Album');
    single.focus();
    fireEvent.keyDown(single, { key: ' ', code: 'Space' });
    expect(activeTitle()).toBe('Album');
    expect(single.getAttribute('aria-describedby')).toBeTruthy();
    expect(document.getElementById(single.getAttribute('aria-describedby')!)?.textContent).toMatch(/press Space/);
  });

  test('the drag support arriving during a press waits for its release, so the click on the tab still shows it', async () => {
    renderFrame([dashboardTab, detail('p1', 'Album')]);
    const album = within(strip()).getByRole('tab', { name: /Album/ });
    fireEvent.pointerDown(album);
    await act(async () => {
      await import('./sortable-tabs');
      await new Promise((resolve) => setTimeout(resolve, 20));
    });
    expect(album.isConnected).toBe(true);
    fireEvent.pointerUp(album);
    fireEvent.click(album);
    expect(activeTitle()).toBe('Album');
    await waitFor(() => expect(within(strip()).getAllByRole('tab')[0]!.getAttribute('aria-roledescription')).toBe('sortable'));
    expect(activeTitle()).toBe('Album');
  });

  test('a tab opened or shown past either edge of the strip is scrolled into view', () => {
    layOutNarrowStrip();
    renderFrame([dashboardTab, detail('p1', 'Album'), detail('p2', 'Single')]);
    fireEvent.click(screen.getByRole('button', { name: 'Projects' }));
    expect(activeTitle()).toBe('Projects');
    expect(strip().scrollLeft).toBe(150);
    fireEvent.click(screen.getByRole('button', { name: 'Dashboard' }));
    expect(strip().scrollLeft).toBe(0);
  });

  test('the strip that brings the drag support with a second tab keeps the active tab in view', async () => {
    layOutNarrowStrip();
    renderFrame();
    expect(within(strip()).getByRole('tab').getAttribute('aria-roledescription')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Projects' }));
    fireEvent.click(screen.getByRole('button', { name: 'Tasks' }));
    fireEvent.click(screen.getByRole('button', { name: 'Artists' }));
    await waitFor(() => expect(within(strip()).getAllByRole('tab')[0]!.getAttribute('aria-roledescription')).toBe('sortable'));
    expect(activeTitle()).toBe('Artists');
    expect(strip().scrollLeft).toBe(150);
  });

  test('a long title is cut in the strip and whole in its tooltip', () => {
    const long = 'A very long album title that does not fit';
    renderFrame([dashboardTab, detail('p1', long)]);
    const title = within(strip()).getByTitle(long);
    expect(title.className).toContain('max-w-[120px]');
    expect(title.className).toContain('truncate');
  });
});

describe('keyboard shortcuts', () => {
  test('Ctrl+w does nothing on the dashboard, closes any other active tab, and Ctrl+Shift+W closes nothing', () => {
    renderFrame([dashboardTab, detail('a', 'A'), detail('b', 'B'), detail('c', 'C')]);
    const onDashboard = press('w', { ctrlKey: true });
    expect(onDashboard.defaultPrevented).toBe(true);
    expect(stripTitles()).toEqual(['Dashboard', 'A', 'B', 'C']);

    fireEvent.click(within(strip()).getByText('A'));
    press('W', { ctrlKey: true, shiftKey: true });
    expect(stripTitles()).toEqual(['Dashboard', 'A', 'B', 'C']);
    press('w', { ctrlKey: true });
    expect(stripTitles()).toEqual(['Dashboard', 'B', 'C']);
    expect(activeTitle()).toBe('C');
  });

  test('Ctrl+Shift+arrows walk the strip round, also from inside a text field, and never extend a selection', () => {
    renderFrame([dashboardTab, detail('a', 'A'), detail('b', 'B')]);
    fireEvent.click(within(strip()).getByText('B'));
    press('ArrowRight', { ctrlKey: true, shiftKey: true });
    expect(activeTitle()).toBe('Dashboard');

    const field = document.createElement('input');
    document.body.append(field);
    const event = press('ArrowLeft', { ctrlKey: true, shiftKey: true }, field);
    expect(event.defaultPrevented).toBe(true);
    expect(activeTitle()).toBe('B');
    field.remove();
  });

  test('with only the dashboard the arrows do nothing; without Ctrl nothing happens', () => {
    renderFrame();
    press('ArrowRight', { ctrlKey: true, shiftKey: true });
    press('w', {});
    expect(stripTitles()).toEqual(['Dashboard']);
  });

  test('Ctrl+, opens the settings tab; Escape closes the jobs panel', () => {
    renderFrame();
    press(',', { ctrlKey: true });
    expect(stripTitles()).toEqual(['Dashboard', 'Settings']);
    expect(activeTitle()).toBe('Settings');

    const jobs = screen.getByRole('button', { name: 'Jobs' });
    fireEvent.click(jobs);
    expect(jobs.getAttribute('aria-expanded')).toBe('true');
    press('Escape');
    expect(jobs.getAttribute('aria-expanded')).toBe('false');
  });
});

describe('the native menu', () => {
  const lastMenu = () => {
    const calls = host.callsOf('plugin:menu|new');
    return calls.at(-1)!.args.items as Array<{ text: string; items: Array<{ id?: string; text?: string }> }>;
  };
  const tabItems = () =>
    lastMenu()
      .find((menu) => menu.text === 'Tabs')!
      .items.filter((item) => item.id?.startsWith('tab:activate:'))
      .map((item) => item.text);

  test('is rebuilt from the tab list as it changes, and its items act on the current tabs', async () => {
    renderFrame([dashboardTab, detail('a', 'A'), detail('b', 'B')]);
    await waitFor(() => expect(tabItems()).toEqual(['A', 'B']));

    act(() => host.emit('menu', 'tab:activate:/projects/detail-b'));
    expect(activeTitle()).toBe('B');
    act(() => host.emit('menu', 'tab:next'));
    expect(activeTitle()).toBe('Dashboard');
    act(() => host.emit('menu', 'tab:prev'));
    expect(activeTitle()).toBe('B');
    act(() => host.emit('menu', 'close-tab'));
    expect(stripTitles()).toEqual(['Dashboard', 'A']);
    await waitFor(() => expect(tabItems()).toEqual(['A']));

    act(() => host.emit('menu', 'settings'));
    expect(activeTitle()).toBe('Settings');
    act(() => host.emit('menu', 'tab:dashboard'));
    act(() => host.emit('menu', 'close-tab'));
    expect(stripTitles()).toEqual(['Dashboard', 'A', 'Settings']);
    act(() => host.emit('menu', 'close-all-tabs'));
    expect(stripTitles()).toEqual(['Dashboard']);
    await waitFor(() => expect(tabItems()).toEqual([]));
  });

  test('About opens the About dialog with the host version; Documentation opens the web page', async () => {
    host.answer('plugin:shell|open', null);
    renderFrame();
    act(() => host.emit('menu', 'about'));
    const dialog = await screen.findByRole('dialog');
    expect(within(dialog).getByText('0.4.4')).toBeTruthy();
    act(() => host.emit('menu', 'help:docs'));
    expect(host.callsOf('plugin:shell|open')).toStrictEqual([
      { cmd: 'plugin:shell|open', args: { path: 'https://nubo.example.com/docs' } },
    ]);
  });
});

describe('the header', () => {
  test('a version the host cannot give reads 0.1.0 in About', async () => {
    host.rejectWith('plugin:app|version', 'Command plugin:app|version not allowed by ACL');
    renderFrame();
    fireEvent.click(screen.getByRole('button', { name: 'About Nubo' }));
    const dialog = await screen.findByRole('dialog');
    await within(dialog).findByText('0.1.0');
    fireEvent.click(within(dialog).getByText('Close', { selector: 'button' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
  });

  test('the data folder button writes the configuration to the console and opens the library folder', async () => {
    const log = vi.spyOn(console, 'log').mockImplementation(() => {});
    const config = { library_path: '/home/u/Music/Lib', database_path: '', ffmpeg_path: null, setup_complete: true };
    host.answer('load_config', config);
    host.answer('open_file', null);
    renderFrame();
    fireEvent.click(screen.getByRole('button', { name: 'Open Nubo data folder' }));
    await waitFor(() => expect(host.callsOf('open_file')).toHaveLength(1));
    expect(host.callsOf('open_file')[0]!.args).toStrictEqual({ filePath: '/home/u/Music/Lib' });
    expect(log).toHaveBeenCalledWith('Nubo configuration:', config);
  });

  test.each([
    ['the configuration cannot be read', 'load_config'],
    ['the folder cannot be opened', 'open_file'],
  ])('when %s the alert says so', async (_description, failing) => {
    vi.spyOn(console, 'log').mockImplementation(() => {});
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    host.answer('load_config', { library_path: '/l', database_path: '', ffmpeg_path: null, setup_complete: true });
    host.rejectWith(failing, 'No such file or directory (os error 2)');
    renderFrame();
    fireEvent.click(screen.getByRole('button', { name: 'Open Nubo data folder' }));
    await waitFor(() =>
      expect(alert).toHaveBeenCalledWith('Failed to open Nubo data folder: No such file or directory (os error 2)'),
    );
  });
});
