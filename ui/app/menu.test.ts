import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import * as host from '../testing/fake-host';
import { routeMenuClicks, setMenuActionHandler } from './menu';
import { appMenuItems, buildAppMenu, type MenuTab } from './menu-build';

vi.mock('../api/host', () => import('../testing/fake-host'));

type Item = { id?: string; text?: string; enabled?: boolean; separator?: boolean; items?: Item[] };

const tabsMenu = (tabs: MenuTab[], active: string | null) =>
  (appMenuItems(tabs, active) as Item[]).find((menu) => menu.text === 'Tabs')!.items!;
const item = (items: Item[], id: string) => items.find((entry) => entry.id === id)!;

const dashboard = { id: 'dashboard', title: 'Dashboard' };
const projectA = { id: 'p-a', title: 'Album A' };
const projectB = { id: 'p-b', title: 'Single B' };

beforeEach(() => host.resetHost());
afterEach(() => {
  setMenuActionHandler(null);
  vi.restoreAllMocks();
});

describe('the Tabs menu follows the tabs', () => {
  test.each([
    ['no tabs at all (page start)', [], null, false, false],
    ['only the dashboard', [dashboard], 'dashboard', false, false],
    ['a project tab active', [dashboard, projectA], 'p-a', true, true],
    ['the dashboard active beside a project', [dashboard, projectA], 'dashboard', false, true],
  ])('%s', (_description, tabs, active, closeTab, closeAll) => {
    const items = tabsMenu(tabs, active);
    expect(item(items, 'close-tab').enabled).toBe(closeTab);
    expect(item(items, 'close-all-tabs').enabled).toBe(closeAll);
  });

  test('with only the dashboard the menu ends with Close All Tabs; other tabs follow a separator in strip order', () => {
    expect(tabsMenu([dashboard], 'dashboard').at(-1)!.id).toBe('close-all-tabs');
    const items = tabsMenu([dashboard, projectB, projectA], 'p-a');
    expect(items.slice(-3)).toEqual([
      { separator: true },
      { id: 'tab:activate:p-b', text: 'Single B' },
      { id: 'tab:activate:p-a', text: 'Album A' },
    ]);
  });

  test('the bar holds App, File, Tabs and Help; File > Close Tab is always enabled', () => {
    const menus = appMenuItems([], null) as Item[];
    expect(menus.map((menu) => menu.text)).toEqual(['App', 'File', 'Tabs', 'Help']);
    expect(item(menus[1]!.items!, 'close-tab').enabled).toBeUndefined();
  });
});

describe('menu clicks', () => {
  test('Quit ends the application even while no handler is installed', () => {
    host.answer('quit_application', null);
    vi.spyOn(console, 'log').mockImplementation(() => {});
    const stop = routeMenuClicks();
    host.emit('menu', 'new-project');
    host.emit('menu', 'quit');
    stop();
    expect(host.commandNames()).toEqual(['quit_application']);
    expect(console.log).toHaveBeenCalledWith('Quitting');
  });

  test('every other item goes to the handler in the slot, the latest one filled', () => {
    const first = vi.fn();
    const second = vi.fn();
    const stop = routeMenuClicks();
    setMenuActionHandler(first);
    setMenuActionHandler(second);
    host.emit('menu', 'tab:activate:p-a');
    stop();
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledWith('tab:activate:p-a');
  });
});

test('when rebuilds overlap only the latest menu is set', async () => {
  const created = host.hold('plugin:menu|new');
  host.answer('plugin:menu|set_as_app_menu', null);
  const older = buildAppMenu([dashboard], 'dashboard');
  const newer = buildAppMenu([dashboard, projectA], 'p-a');
  await vi.waitFor(() => expect(created).toHaveLength(2));
  created[1]!.resolve(2);
  created[0]!.resolve(1);
  await Promise.all([older, newer]);
  expect(host.callsOf('plugin:menu|set_as_app_menu').map((call) => call.args)).toStrictEqual([{ rid: 2 }]);
});

test('a refused menu operation is logged and the page goes on', async () => {
  const error = vi.spyOn(console, 'error').mockImplementation(() => {});
  host.rejectWith('plugin:menu|new', 'Command plugin:menu|new not allowed by ACL');
  await expect(buildAppMenu([], null)).resolves.toBeUndefined();
  expect(error).toHaveBeenCalledWith('Failed to build the menu:', 'Command plugin:menu|new not allowed by ACL');
});
