import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useEffect, type ComponentType } from 'react';
import { beforeEach, expect, test, vi } from 'vitest';
import { JobsProvider } from '../jobs/jobs-provider';
import { ArtistDetailView } from '../people/artists-view';
import { ContactDetailView } from '../people/contacts-view';
import { VendorDetailView } from '../people/vendors-view';
import { AudioPlayerProvider } from '../player/audio-player-provider';
import { ProjectWorkspace } from '../projects/project-workspace';
import { LibraryPathProvider } from '../shell/library-path';
import { ModalProvider } from './dialogs';
import { TabProvider, useTabs } from '../shell/tabs';
import { TaskDetailView } from '../tasks/task-detail';
import * as host from '../testing/fake-host';
import { makeProject, noMetadata } from '../testing/test-fixtures';
import { openTabTitles } from '../testing/test-providers';
import { artist, contact, vendor } from '../testing/test-records';
import { task } from '../testing/test-tasks';

vi.mock('../api/host', () => import('../testing/fake-host'));
vi.setConfig({ testTimeout: 20000 });

beforeEach(() => {
  host.resetHost();
  localStorage.clear();
  vi.spyOn(console, 'error').mockImplementation(() => {});
  // Whatever else a view loads answers empty; only the record itself is gone.
  for (const cmd of ['get_projects', 'get_releases', 'get_project_files', 'get_tracks', 'verify_project_files', 'get_artists', 'get_contacts', 'get_vendors']) {
    host.answer(cmd, []);
  }
  host.answer('get_project_metadata', noMetadata);
});

// The view in the tab that shows it, as the page host does, with the open tabs listed beside it.
function InTab({ route, record, View }: { route: string; record: { id: string }; View: ComponentType<{ data: never }> }) {
  const { tabs, openTab } = useTabs();
  useEffect(() => openTab({ type: 'detail', route, title: 'Gone record', data: record }), [openTab, route, record]);
  return (
    <>
      {tabs.length > 1 && <View data={record as never} />}
      <ul data-testid="tabs">
        {tabs.map((tab) => (
          <li key={tab.id}>{tab.title}</li>
        ))}
      </ul>
    </>
  );
}

test.each([
  { what: 'project', route: '/projects/detail', cmd: 'get_project', record: makeProject(), View: ProjectWorkspace, absent: ['Add Track', 'New Release', 'Add Image'] },
  { what: 'artist', route: '/artists/detail', cmd: 'get_artist', record: artist(), View: ArtistDetailView, absent: ['Edit'] },
  { what: 'contact', route: '/contacts/detail', cmd: 'get_contact', record: contact(), View: ContactDetailView, absent: ['Edit'] },
  { what: 'vendor', route: '/vendors/detail', cmd: 'get_vendor', record: vendor(), View: VendorDetailView, absent: ['Edit'] },
  { what: 'task', route: '/tasks/detail', cmd: 'get_task', record: task(), View: TaskDetailView, absent: ['Edit'] },
])('a $what deleted elsewhere: its tab says so, offers nothing that would fail, and closes', async ({ what, route, cmd, record, View, absent }) => {
  host.rejectWith(cmd, 'Query returned no rows');
  render(
    <LibraryPathProvider path="/music/Nubo">
      <TabProvider>
        <ModalProvider>
          <AudioPlayerProvider>
            <JobsProvider>
              <InTab route={route} record={record} View={View as ComponentType<{ data: never }>} />
            </JobsProvider>
          </AudioPlayerProvider>
        </ModalProvider>
      </TabProvider>
    </LibraryPathProvider>,
  );
  const notice = await screen.findByRole('status');
  expect(within(notice).getByText(`This ${what} no longer exists.`)).toBeTruthy();
  for (const name of absent) expect(screen.queryByRole('button', { name })).toBeNull();
  expect(openTabTitles()).toEqual(['Dashboard', 'Gone record']);
  await userEvent.click(within(notice).getByRole('button', { name: 'Close Tab' }));
  await waitFor(() => expect(openTabTitles()).toEqual(['Dashboard']));
});

test('another failure to read keeps the tab copy on screen', async () => {
  host.rejectWith('get_artist', 'database is locked');
  render(
    <LibraryPathProvider path="/music/Nubo">
      <TabProvider>
        <ModalProvider>
          <InTab route="/artists/detail" record={artist({ name: 'Ada North' })} View={ArtistDetailView as ComponentType<{ data: never }>} />
        </ModalProvider>
      </TabProvider>
    </LibraryPathProvider>,
  );
  expect(await screen.findByRole('heading', { name: 'Ada North' })).toBeTruthy();
  await waitFor(() => expect(host.callsOf('get_artist')).toHaveLength(1));
  expect(screen.queryByText(/no longer exists/)).toBeNull();
});
