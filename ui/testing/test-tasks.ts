// Small task records for the tasks page tests.
import type { Task } from '../api/types';

export function task(overrides: Partial<Task> = {}): Task {
  return {
    id: 't1',
    title: 'Mix final track',
    description: null,
    status: 'todo',
    priority: 'medium',
    task_type: 'mixing',
    assigned_to: null,
    due_date: null,
    completed_date: null,
    order_index: 0,
    created_date: '2026-03-04T10:00:00+00:00',
    modified_date: '2026-03-04T10:00:00+00:00',
    created_by: 'nubo',
    modified_by: 'nubo',
    project_id: null,
    artist_id: null,
    contact_id: null,
    vendor_id: null,
    project_name: null,
    artist_name: null,
    contact_name: null,
    vendor_name: null,
    ...overrides,
  };
}
