import type { Task } from '../api/types';
import type { EntityKind } from './task-vocabulary';

interface Named {
  id: string;
  name: string;
}

export type ReferenceLists = Record<EntityKind, readonly Named[]>;

export const noReferences: ReferenceLists = { project: [], artist: [], contact: [], vendor: [] };

export interface TaskFilters {
  search: string;
  type: string;
  status: string;
  // Kind, a colon and the id, as "project:3f2c…".
  entity: string;
}

export const noFilters: TaskFilters = { search: '', type: '', status: '', entity: '' };

export const filtersSet = (filters: TaskFilters) => Object.values(filters).some((value) => value !== '');

const linkOrder: readonly EntityKind[] = ['project', 'artist', 'contact', 'vendor'];

export const linkOf = (task: Task, kind: EntityKind): string | null => task[`${kind}_id`];

// Only the first link that is set counts; when its record is not loaded the later links are not tried.
export function linkedName(task: Task, references: ReferenceLists): string | null {
  const kind = linkOrder.find((candidate) => linkOf(task, candidate));
  if (!kind) return null;
  return references[kind].find((record) => record.id === linkOf(task, kind))?.name ?? null;
}

function passes(task: Task, filters: TaskFilters, references: ReferenceLists): boolean {
  if (filters.search) {
    const needle = filters.search.toLowerCase();
    const name = linkedName(task, references)?.toLowerCase() ?? '';
    if (!task.title.toLowerCase().includes(needle) && !name.includes(needle)) return false;
  }
  if (filters.type && task.task_type !== filters.type) return false;
  if (filters.status && task.status !== filters.status) return false;
  if (filters.entity) {
    const colon = filters.entity.indexOf(':');
    const kind = filters.entity.slice(0, colon) as EntityKind;
    if (!linkOrder.includes(kind) || linkOf(task, kind) !== filters.entity.slice(colon + 1)) return false;
  }
  return true;
}

// The tasks that pass every filter set, in list order.
export const filterTasks = (tasks: readonly Task[], filters: TaskFilters, references: ReferenceLists) =>
  tasks.filter((task) => passes(task, filters, references));
