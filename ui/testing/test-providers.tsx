// Page tests render views inside the application's own providers; this adds a probe of the tab strip.
import { render } from '@testing-library/react';
import type { ReactNode } from 'react';
import type { Project } from '../api/types';
import { LibraryPathProvider } from '../shell/library-path';
import { ModalProvider } from '../app/dialogs';
import { KeptListsProvider } from '../shell/kept-lists';
import { TabProvider, useTabs } from '../shell/tabs';

export const testLibrary = '/home/u/Music Library';

function TabsProbe() {
  const { tabs, activeTabId } = useTabs();
  return (
    <ul data-testid="tabs">
      {tabs.map((tab) => (
        <li key={tab.id} data-route={tab.route} data-active={tab.id === activeTabId}>
          {tab.title}
        </li>
      ))}
    </ul>
  );
}

export function renderInApp(view: ReactNode) {
  return render(
    <LibraryPathProvider path={testLibrary}>
      <TabProvider>
        <KeptListsProvider>
          <ModalProvider>
            {view}
            <TabsProbe />
          </ModalProvider>
        </KeptListsProvider>
      </TabProvider>
    </LibraryPathProvider>,
  );
}

// The titles of the open tabs, in strip order.
export const openTabTitles = () =>
  [...document.querySelectorAll('[data-testid=tabs] li')].map((item) => item.textContent);

export function project(overrides: Partial<Project> = {}): Project {
  return {
    id: 'p1',
    name: 'Blue Lights',
    type: 'single',
    status: 'planning',
    folder_path: `${testLibrary}/projects/blue-lights`,
    primary_artist_id: null,
    cover_file_id: null,
    notes: null,
    created_date: '2026-03-04T10:00:00+00:00',
    modified_date: '2026-03-04T10:00:00+00:00',
    created_by: 'nubo',
    modified_by: 'nubo',
    ...overrides,
  };
}
