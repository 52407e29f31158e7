import { createContext, useCallback, useContext, useMemo, useState, type ReactNode } from 'react';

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

const TabsContext = createContext<TabsValue | null>(null);

// The open tabs and the active one. A plain first cut: storage and the full rules come with the frame.
export function TabProvider({ children }: { children: ReactNode }) {
  const [tabs, setTabs] = useState<Tab[]>([dashboardTab]);
  const [activeTabId, setActiveTab] = useState('dashboard');

  const openTab = useCallback((request: TabRequest) => {
    const id = `${request.route}-${Date.now()}`;
    setTabs((current) => [...current, { ...request, id }]);
    setActiveTab(id);
  }, []);
  const closeTab = useCallback((id: string) => {
    if (id === 'dashboard') return;
    setTabs((current) => current.filter((tab) => tab.id !== id));
    setActiveTab('dashboard');
  }, []);
  const closeTabsForEntity = useCallback((route: string, recordId: string) => {
    setTabs((current) => current.filter((tab) => tab.route !== route || tab.data?.id !== recordId));
  }, []);

  const value = useMemo<TabsValue>(
    () => ({
      tabs,
      activeTabId,
      openTab,
      closeTab,
      closeAllTabs: () => {
        setTabs([dashboardTab]);
        setActiveTab('dashboard');
      },
      closeTabsForEntity,
      setActiveTab,
      reorderTabs: () => {},
      loadTabsState: () => {},
    }),
    [tabs, activeTabId, openTab, closeTab, closeTabsForEntity],
  );
  return <TabsContext.Provider value={value}>{children}</TabsContext.Provider>;
}

export function useTabs(): TabsValue {
  const value = useContext(TabsContext);
  if (!value) throw new Error('useTabs must be within TabProvider');
  return value;
}
