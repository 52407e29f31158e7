import { ArtistDetailView, ArtistsView } from '../people/artists-view';
import { ContactDetailView, ContactsView } from '../people/contacts-view';
import { VendorDetailView, VendorsView } from '../people/vendors-view';
import { LibraryView } from '../library/library-view';
import { ProjectWorkspace } from '../projects/project-workspace';
import { ProjectsView } from '../projects/projects-view';
import { SettingsView } from '../settings/settings-view';
import type { RouteTable } from '../shell/routes';
import { TaskDetailView } from '../tasks/task-detail';
import { TasksView } from '../tasks/tasks-view';
import { DashboardView } from '../dashboard/dashboard-view';

export const routes: RouteTable = {
  '/': DashboardView,
  '/projects': ProjectsView,
  '/projects/detail': ProjectWorkspace,
  '/artists': ArtistsView,
  '/artists/detail': ArtistDetailView,
  '/contacts': ContactsView,
  '/contacts/detail': ContactDetailView,
  '/vendors': VendorsView,
  '/vendors/detail': VendorDetailView,
  '/tasks': TasksView,
  '/tasks/detail': TaskDetailView,
  '/library': LibraryView,
  '/settings': SettingsView,
};
