import { lazy, Suspense, useEffect, useState } from 'react';
import { dashboardTab, useTabs, type Tab } from '../shell/tabs';
import { TabEntry, TabList } from './tab-entry';

// The drag support comes with a second tab, the first one there is to move: the first script stays small.
const SortableTabs = lazy(() => import('./sortable-tabs').then((module) => ({ default: module.SortableTabs })));

// Brings the entry into the strip's visible stretch, moving the strip alone.
function scrollIntoStrip(strip: HTMLElement, entry: HTMLElement) {
  const shown = strip.getBoundingClientRect();
  const box = entry.getBoundingClientRect();
  if (box.left < shown.left) strip.scrollLeft -= shown.left - box.left;
  else if (box.right > shown.right) strip.scrollLeft += box.right - shown.right;
}

// One entry per open tab, in the order the tabs are kept.
export function TabStrip() {
  const { tabs, activeTabId, setActiveTab, closeTab, reorderTabs } = useTabs();
  const [strip, setStrip] = useState<HTMLDivElement | null>(null);
  const [movable, setMovable] = useState(false);
  if (tabs.length > 1 && !movable) setMovable(true);

  // A tab opened or activated past the strip's edge comes into view, also in the strip that replaced the first.
  useEffect(() => {
    const entries = Array.from(strip?.children ?? []) as HTMLElement[];
    const entry = entries.find((element) => element.dataset.tabId === activeTabId);
    if (strip && entry) scrollIntoStrip(strip, entry);
  }, [activeTabId, tabs.length, strip]);

  const entry = (tab: Tab) => ({
    tab,
    active: tab.id === activeTabId,
    closable: tab.id !== dashboardTab.id && tabs.length > 1,
    onActivate: () => setActiveTab(tab.id),
    onClose: () => closeTab(tab.id),
  });
  const fixed = (
    <TabList ref={setStrip}>
      {tabs.map((tab) => (
        <TabEntry key={tab.id} {...entry(tab)} />
      ))}
    </TabList>
  );
  if (!movable) return fixed;
  return (
    <Suspense fallback={fixed}>
      <SortableTabs tabs={tabs} entry={entry} onMove={reorderTabs} stripRef={setStrip} />
    </Suspense>
  );
}
