import { useEffect, useState } from 'react';
import { flushSync } from 'react-dom';
import { dashboardTab, useTabs, type Tab } from '../shell/tabs';
import type { SortableTabs as SortableTabsView } from './sortable-tabs';
import { TabEntry, TabList } from './tab-entry';

// Whether the pointer is held anywhere in the page, known from the page's start: a press can begin
// before any effect of the strip has run.
let pointerHeld = false;
let releaseWaiters: (() => void)[] = [];
window.addEventListener('pointerdown', () => (pointerHeld = true), true);
for (const type of ['pointerup', 'pointercancel']) {
  window.addEventListener(
    type,
    () => {
      pointerHeld = false;
      const waiters = releaseWaiters;
      releaseWaiters = [];
      // The click follows the release in the same task; the waiters run once it is dispatched.
      setTimeout(() => waiters.forEach((run) => run()), 0);
    },
    true,
  );
}
function whenPointerFree(run: () => void) {
  if (pointerHeld) releaseWaiters.push(run);
  else run();
}

// The drag support comes with a second tab, the first one there is to move: the first script stays small.
// Its strip replaces the plain one only while no press is held: a press and its release on two
// different nodes make no click, and the click on a tab would be lost.
function useSortableTabs(wanted: boolean): typeof SortableTabsView | null {
  const [sortable, setSortable] = useState<typeof SortableTabsView | null>(null);
  useEffect(() => {
    if (!wanted || sortable) return;
    let ended = false;
    void import('./sortable-tabs').then((module) =>
      whenPointerFree(() => {
        // Drawn now, in the task that found no press held, not in a later one a press may precede.
        if (!ended) flushSync(() => setSortable(() => module.SortableTabs));
      }),
    );
    return () => {
      ended = true;
    };
  }, [wanted, sortable]);
  return sortable;
}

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
  const SortableTabs = useSortableTabs(movable);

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
  if (!SortableTabs) return fixed;
  return <SortableTabs tabs={tabs} entry={entry} onMove={reorderTabs} stripRef={setStrip} />;
}
