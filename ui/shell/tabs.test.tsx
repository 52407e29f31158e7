import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { dashboardTab, neighbourTabId, TabProvider, tabsStorageKey, useTabs, type Tab, type TabRequest } from './tabs';

const project = (id: string, name: string): TabRequest => ({
  type: 'detail',
  route: '/projects/detail',
  title: name,
  data: { id, name },
});
const page = (route: string, title: string): TabRequest => ({ type: 'page', route, title });

const stored = (): Tab[] | null => {
  const text = localStorage.getItem(tabsStorageKey);
  return text === null ? null : (JSON.parse(text) as Tab[]);
};

function renderTabs() {
  return renderHook(() => useTabs(), { wrapper: TabProvider });
}

// Opens each request in turn and gives back the hook.
function withTabs(...requests: TabRequest[]) {
  const hook = renderTabs();
  for (const request of requests) act(() => hook.result.current.openTab(request));
  return hook;
}

const titles = (tabs: Tab[]) => tabs.map((tab) => tab.title);
const activeTitle = (value: ReturnType<typeof useTabs>) => value.tabs.find((tab) => tab.id === value.activeTabId)?.title;

let now = 1_700_000_000_000;
beforeEach(() => {
  localStorage.clear();
  vi.spyOn(Date, 'now').mockImplementation(() => (now += 1000));
});
afterEach(() => vi.restoreAllMocks());

test('at start only the dashboard is open and active; outside the provider the hook fails', () => {
  const { result } = renderTabs();
  expect(result.current.tabs).toEqual([dashboardTab]);
  expect(result.current.activeTabId).toBe('dashboard');
  vi.spyOn(console, 'error').mockImplementation(() => {});
  expect(() => renderHook(() => useTabs())).toThrow('useTabs must be within TabProvider');
});

describe('opening', () => {
  test('a new tab is appended, activated, stored, and its id is the route and the time', () => {
    vi.spyOn(Date, 'now').mockReturnValue(1_712_000_000_123);
    const { result } = withTabs(project('p1', 'Album'));
    const tab = result.current.tabs[1]!;
    expect(tab).toEqual({ id: '/projects/detail-1712000000123', ...project('p1', 'Album') });
    expect(result.current.activeTabId).toBe(tab.id);
    expect(stored()).toEqual(result.current.tabs);
  });

  test('the same record again only activates its tab, keeping the old title and record copy', () => {
    const { result } = withTabs(project('p1', 'Album'), page('/tasks', 'Tasks'));
    act(() => result.current.openTab(project('p1', 'Renamed Album')));
    expect(titles(result.current.tabs)).toEqual(['Dashboard', 'Album', 'Tasks']);
    expect(result.current.tabs[1]!.data).toEqual({ id: 'p1', name: 'Album' });
    expect(activeTitle(result.current)).toBe('Album');
  });

  test('page tabs match by route; detail tabs by route and record id', () => {
    const { result } = withTabs(
      page('/projects', 'Projects'),
      page('/projects', 'Projects again'),
      project('p1', 'Album'),
      project('p2', 'Single'),
      { type: 'detail', route: '/tasks/detail', title: 'No id' },
      { type: 'detail', route: '/tasks/detail', title: 'No id either' },
    );
    expect(titles(result.current.tabs)).toEqual(['Dashboard', 'Projects', 'Album', 'Single', 'No id']);
  });

  test('two tabs opened within one millisecond still get different ids', () => {
    vi.spyOn(Date, 'now').mockReturnValue(5);
    const { result } = withTabs(page('/tasks', 'Tasks'));
    act(() => result.current.closeAllTabs());
    act(() => {
      result.current.openTab(project('a', 'A'));
      result.current.openTab(project('b', 'B'));
    });
    const ids = result.current.tabs.map((tab) => tab.id);
    expect(new Set(ids).size).toBe(3);
    expect(ids.slice(1)).toEqual(['/projects/detail-5', '/projects/detail-6']);
  });
});

describe('closing', () => {
  test.each([
    ['the active tab activates the rightmost remaining one', 'B', 'B', 'C'],
    ['a tab that is not active keeps the active one', 'B', 'A', 'A'],
    ['the rightmost active tab activates the new rightmost', 'C', 'C', 'B'],
  ])('closing %s', (_description, closing, active, expected) => {
    const { result } = withTabs(project('a', 'A'), project('b', 'B'), project('c', 'C'));
    const idOf = (title: string) => result.current.tabs.find((tab) => tab.title === title)!.id;
    act(() => result.current.setActiveTab(idOf(active)));
    act(() => result.current.closeTab(idOf(closing)));
    expect(titles(result.current.tabs)).toEqual(['Dashboard', 'A', 'B', 'C'].filter((title) => title !== closing));
    expect(activeTitle(result.current)).toBe(expected);
    expect(stored()).toEqual(result.current.tabs);
  });

  test('closing the last tab beside the dashboard activates the dashboard; the dashboard never closes', () => {
    const { result } = withTabs(project('a', 'A'));
    act(() => result.current.closeTab('dashboard'));
    expect(titles(result.current.tabs)).toEqual(['Dashboard', 'A']);
    act(() => result.current.closeTab(result.current.activeTabId));
    expect(result.current.tabs).toEqual([dashboardTab]);
    expect(result.current.activeTabId).toBe('dashboard');
  });

  test('close all leaves exactly the dashboard, active and stored', () => {
    const { result } = withTabs(project('a', 'A'), page('/tasks', 'Tasks'));
    act(() => result.current.closeAllTabs());
    expect(result.current.tabs).toEqual([dashboardTab]);
    expect(result.current.activeTabId).toBe('dashboard');
    expect(stored()).toEqual([dashboardTab]);
  });

  test('closing by record removes every tab of that route and id; a list tab that is active stays so', () => {
    const { result } = withTabs(
      project('p1', 'Album'),
      { type: 'detail', route: '/artists/detail', title: 'Artist p1', data: { id: 'p1' } },
      project('p2', 'Single'),
      page('/projects', 'Projects'),
    );
    act(() => result.current.closeTabsForEntity('/projects/detail', 'p1'));
    expect(titles(result.current.tabs)).toEqual(['Dashboard', 'Artist p1', 'Single', 'Projects']);
    expect(activeTitle(result.current)).toBe('Projects');
    expect(stored()).toEqual(result.current.tabs);
  });

  test('closing by record the active tab activates the last remaining one; no match stores nothing', () => {
    const { result } = withTabs(page('/tasks', 'Tasks'), project('p1', 'Album'));
    act(() => result.current.closeTabsForEntity('/projects/detail', 'p1'));
    expect(activeTitle(result.current)).toBe('Tasks');
    localStorage.clear();
    act(() => result.current.closeTabsForEntity('/projects/detail', 'missing'));
    expect(stored()).toBeNull();
  });
});

test('activating a tab writes nothing; an id no tab has changes nothing', () => {
  const { result } = withTabs(project('a', 'A'));
  localStorage.clear();
  act(() => result.current.setActiveTab('dashboard'));
  act(() => result.current.setActiveTab('no-such-tab'));
  expect(result.current.activeTabId).toBe('dashboard');
  expect(stored()).toBeNull();
});

test('moving the tab at position 3 to position 1 in a strip of four gives 0, 3, 1, 2', () => {
  const { result } = withTabs(project('a', 'A'), project('b', 'B'), project('c', 'C'));
  act(() => result.current.reorderTabs(3, 1));
  expect(titles(result.current.tabs)).toEqual(['Dashboard', 'C', 'A', 'B']);
  expect(titles(stored()!)).toEqual(['Dashboard', 'C', 'A', 'B']);
  act(() => result.current.reorderTabs(0, 3));
  expect(titles(result.current.tabs)).toEqual(['C', 'A', 'B', 'Dashboard']);
});

describe('restoring the stored list', () => {
  test('what was open at the end comes back, in order and with its records; the dashboard is active', () => {
    const first = withTabs(project('a', 'A'), page('/tasks', 'Tasks'), project('b', 'B'));
    act(() => first.result.current.closeTab(first.result.current.tabs[2]!.id));
    const atEnd = first.result.current.tabs;
    first.unmount();

    const { result } = renderTabs();
    act(() => result.current.loadTabsState());
    expect(result.current.tabs).toEqual(atEnd);
    expect(result.current.activeTabId).toBe('dashboard');
  });

  test.each([
    ['text that is not JSON', '[{"id":', 'Failed to parse tabs from localStorage:', expect.any(SyntaxError)],
    ['JSON that is not a list', '{"tabs":[]}', 'Failed to parse tabs from localStorage:', 'not a list of tabs'],
    ['a list with a broken tab', '[{"id":"x","type":"page"}]', 'Failed to parse tabs from localStorage:', 'not a list of tabs'],
  ])('%s is not used and is reported', (_description, text, message, cause) => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    localStorage.setItem(tabsStorageKey, text);
    const { result } = withTabs(project('a', 'A'));
    const before = result.current.tabs;
    localStorage.setItem(tabsStorageKey, text);
    act(() => result.current.loadTabsState());
    expect(result.current.tabs).toBe(before);
    expect(error).toHaveBeenCalledWith(message, cause);
  });

  test('a stored list without the dashboard gets it back in front', () => {
    const other: Tab = { id: '/tasks-1', type: 'page', route: '/tasks', title: 'Tasks' };
    localStorage.setItem(tabsStorageKey, JSON.stringify([other]));
    const { result } = renderTabs();
    act(() => result.current.loadTabsState());
    expect(result.current.tabs).toEqual([dashboardTab, other]);
  });
});

test.each([
  ['next from the last wraps to the first', 2, 1, 0],
  ['previous from the first wraps to the last', 0, -1, 2],
  ['next from the middle', 1, 1, 2],
] as const)('neighbours: %s', (_description, from, step, to) => {
  const tabs = ['x', 'y', 'z'].map((id) => ({ id, type: 'page', route: `/${id}`, title: id }) as Tab);
  expect(neighbourTabId(tabs, tabs[from]!.id, step)).toBe(tabs[to]!.id);
  expect(neighbourTabId(tabs.slice(0, 1), 'x', step)).toBeNull();
});
