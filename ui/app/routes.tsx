import { lazy } from 'react';
import { DashboardView } from '../dashboard/dashboard-view';
import type { RouteTable, RouteView } from '../shell/routes';

// A view whose code loads when its route is first opened; the dashboard comes with the first script.
const later = (load: () => Promise<RouteView>): RouteView => lazy(() => load().then((view) => ({ default: view })));

export const routes: RouteTable = {
  '/': DashboardView,
  '/projects': later(() => import('../projects/projects-view').then((module) => module.ProjectsView)),
  '/projects/detail': later(() => import('../projects/project-workspace').then((module) => module.ProjectWorkspace)),
  '/artists': later(() => import('../people/artists-view').then((module) => module.ArtistsView)),
  '/artists/detail': later(() => import('../people/artists-view').then((module) => module.ArtistDetailView)),
  '/contacts': later(() => import('../people/contacts-view').then((module) => module.ContactsView)),
  '/contacts/detail': later(() => import('../people/contacts-view').then((module) => module.ContactDetailView)),
  '/vendors': later(() => import('../people/vendors-view').then((module) => module.VendorsView)),
  '/vendors/detail': later(() => import('../people/vendors-view').then((module) => module.VendorDetailView)),
  '/tasks': later(() => import('../tasks/tasks-view').then((module) => module.TasksView)),
  '/tasks/detail': later(() => import('../tasks/task-detail').then((module) => module.TaskDetailView)),
  '/library': later(() => import('../library/library-view').then((module) => module.LibraryView)),
  '/settings': later(() => import('../settings/settings-view').then((module) => module.SettingsView)),
};
