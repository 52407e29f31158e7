import { Suspense } from 'react';
import { LoadingState } from '../kit/feedback';
import { routes } from './routes';
import { useTabs } from '../shell/tabs';

// The active tab's view. Keyed by tab, so each tab gets a fresh view that loads its own data.
export function PageHost() {
  const { tabs, activeTabId } = useTabs();
  const tab = tabs.find((entry) => entry.id === activeTabId);
  const View = tab ? routes[tab.route] : undefined;
  if (!tab || !View) return null;
  // A view's code still on its way shows the same state as its data on the way.
  return (
    <Suspense fallback={<LoadingState />}>
      <View key={tab.id} data={tab.data} />
    </Suspense>
  );
}
