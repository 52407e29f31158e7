import { createContext, useCallback, useContext, useMemo, useRef, useState, type ReactNode } from 'react';

export interface Tab {
  id: string;
  type: 'page' | 'detail';
  route: string;
  title: string;
  // Detail tabs only: a copy of the record shown, identified by its `id`.
  data?: { id?: string } & Record<string, unknown>;
}

export type TabRequest = Omit<Tab, 'id'>;

export interface TabsValue {
  tabs: Tab[];
  activeTabId: string;
  openTab: (request: TabRequest) => void;
  closeTab: (id: string) => void;
  closeAllTabs: () => void;
  closeTabsForEntity: (route: string, recordId: string) => void;
  setActiveTab: (id: string) => void;
  reorderTabs: (from: number, to: number) => void;
  loadTabsState: () => void;
}

export const dashboardTab: Tab = { id: 'dashboard', type: 'page', route: '/', title: 'Dashboard' };
export const tabsStorageKey = 'nubo:tabs';

interface TabsState {
  tabs: Tab[];
  activeTabId: string;
}

const startState: TabsState = { tabs: [dashboardTab], activeTabId: dashboardTab.id };

function matches(tab: Tab, request: TabRequest): boolean {
  if (tab.route !== request.route) return false;
  // Two absent ids count as the same record.
  return request.type === 'page' || tab.data?.id === request.data?.id;
}

// route-<milliseconds>; two tabs opened within one millisecond take the next free number.
function newTabId(route: string, tabs: readonly Tab[]): string {
  const taken = new Set(tabs.map((tab) => tab.id));
  let time = Date.now();
  while (taken.has(`${route}-${time}`)) time += 1;
  return `${route}-${time}`;
}

function lastTabId(tabs: readonly Tab[]): string {
  return tabs.at(-1)?.id ?? dashboardTab.id;
}

function openTabIn(state: TabsState, request: TabRequest): TabsState {
  const open = state.tabs.find((tab) => matches(tab, request));
  if (open) return { ...state, activeTabId: open.id };
  const { type, route, title, data } = request;
  const tab: Tab = { id: newTabId(route, state.tabs), type, route, title, ...(data === undefined ? {} : { data }) };
  return { tabs: [...state.tabs, tab], activeTabId: tab.id };
}

function closeTabIn(state: TabsState, id: string): TabsState {
  if (id === dashboardTab.id || !state.tabs.some((tab) => tab.id === id)) return state;
  const tabs = state.tabs.filter((tab) => tab.id !== id);
  return { tabs, activeTabId: state.activeTabId === id ? lastTabId(tabs) : state.activeTabId };
}

function closeTabsForEntityIn(state: TabsState, route: string, recordId: string): TabsState {
  const closing = (tab: Tab) => tab.route === route && tab.data?.id === recordId;
  if (!state.tabs.some(closing)) return state;
  const tabs = state.tabs.filter((tab) => !closing(tab));
  const activeClosed = !tabs.some((tab) => tab.id === state.activeTabId);
  return { tabs, activeTabId: activeClosed ? lastTabId(tabs) : state.activeTabId };
}

function reorderTabsIn(state: TabsState, from: number, to: number): TabsState {
  const moving = state.tabs[from];
  if (!moving || from === to || to < 0 || to >= state.tabs.length) return state;
  const tabs = state.tabs.filter((_, index) => index !== from);
  tabs.splice(to, 0, moving);
  return { ...state, tabs };
}

function isTab(value: unknown): value is Tab {
  if (typeof value !== 'object' || value === null) return false;
  const tab = value as Record<string, unknown>;
  const dataOk = tab.data === undefined || (typeof tab.data === 'object' && tab.data !== null);
  return (
    typeof tab.id === 'string' &&
    (tab.type === 'page' || tab.type === 'detail') &&
    typeof tab.route === 'string' &&
    typeof tab.title === 'string' &&
    dataOk
  );
}

// The stored list, or null when there is none or it is not a list of tabs.
export function readStoredTabs(): Tab[] | null {
  const text = localStorage.getItem(tabsStorageKey);
  if (text === null) return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch (error) {
    console.error('Failed to parse tabs from localStorage:', error);
    return null;
  }
  // The page writes only lists of tabs; anything else was not written by it and is not used.
  if (!Array.isArray(parsed) || !parsed.every(isTab)) {
    console.error('Failed to parse tabs from localStorage:', 'not a list of tabs');
    return null;
  }
  // The dashboard is always open, whatever was stored.
  return parsed.some((tab) => tab.id === dashboardTab.id) ? parsed : [dashboardTab, ...parsed];
}

function storeTabs(tabs: readonly Tab[]): void {
  try {
    localStorage.setItem(tabsStorageKey, JSON.stringify(tabs));
  } catch (error) {
    console.error('Failed to store tabs:', error);
  }
}

const TabsContext = createContext<TabsValue | null>(null);

// The open tabs in strip order and the active one; the list is kept in local storage.
export function TabProvider({ children }: { children: ReactNode }) {
  const [state, setState] = useState<TabsState>(startState);
  // Operations read and write the latest state at once, so two calls in one event see each other.
  const current = useRef<TabsState>(startState);

  const change = useCallback((next: TabsState, store: boolean) => {
    if (next === current.current) return;
    const listChanged = next.tabs !== current.current.tabs;
    current.current = next;
    setState(next);
    if (store && listChanged) storeTabs(next.tabs);
  }, []);

  const openTab = useCallback((request: TabRequest) => change(openTabIn(current.current, request), true), [change]);
  const closeTab = useCallback((id: string) => change(closeTabIn(current.current, id), true), [change]);
  const closeAllTabs = useCallback(() => {
    const next = { tabs: [dashboardTab], activeTabId: dashboardTab.id };
    current.current = next;
    setState(next);
    storeTabs(next.tabs);
  }, []);
  const closeTabsForEntity = useCallback(
    (route: string, recordId: string) => change(closeTabsForEntityIn(current.current, route, recordId), true),
    [change],
  );
  const setActiveTab = useCallback(
    (id: string) => {
      // An id no open tab has would leave the content area empty.
      if (current.current.tabs.some((tab) => tab.id === id)) change({ ...current.current, activeTabId: id }, false);
    },
    [change],
  );
  const reorderTabs = useCallback(
    (from: number, to: number) => change(reorderTabsIn(current.current, from, to), true),
    [change],
  );
  const loadTabsState = useCallback(() => {
    const stored = readStoredTabs();
    if (!stored) return;
    const { activeTabId } = current.current;
    const stillOpen = stored.some((tab) => tab.id === activeTabId);
    change({ tabs: stored, activeTabId: stillOpen ? activeTabId : dashboardTab.id }, false);
  }, [change]);

  const value = useMemo<TabsValue>(
    () => ({
      tabs: state.tabs,
      activeTabId: state.activeTabId,
      openTab,
      closeTab,
      closeAllTabs,
      closeTabsForEntity,
      setActiveTab,
      reorderTabs,
      loadTabsState,
    }),
    [state, openTab, closeTab, closeAllTabs, closeTabsForEntity, setActiveTab, reorderTabs, loadTabsState],
  );
  return <TabsContext.Provider value={value}>{children}</TabsContext.Provider>;
}

export function useTabs(): TabsValue {
  const value = useContext(TabsContext);
  if (!value) throw new Error('useTabs must be within TabProvider');
  return value;
}

// The tab `step` places away from the active one, wrapping round; null with fewer than two tabs.
export function neighbourTabId(tabs: readonly Tab[], activeTabId: string, step: 1 | -1): string | null {
  if (tabs.length < 2) return null;
  const index = tabs.findIndex((tab) => tab.id === activeTabId);
  return tabs[(index + step + tabs.length) % tabs.length]!.id;
}
