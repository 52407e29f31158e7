import type { Task } from '../api/types';

// The task list of the view and the drag in progress. A drag moves the task between columns
// in the list itself, so the board and the table always show the same statuses.
export interface BoardState {
  tasks: Task[];
  drag: { id: string; from: string } | null;
}

export type BoardAction =
  | { type: 'loaded'; tasks: Task[] }
  | { type: 'start'; id: string }
  | { type: 'over'; status: string }
  | { type: 'drop'; status: string }
  | { type: 'cancel' };

export const initialBoard: BoardState = { tasks: [], drag: null };

const columnPrefix = 'column:';
export const columnId = (status: string) => `${columnPrefix}${status}`;

// A column gives its own status; a card gives the status its task has at this moment.
export function targetStatus(tasks: readonly Task[], targetId: string): string | null {
  if (targetId.startsWith(columnPrefix)) return targetId.slice(columnPrefix.length);
  return tasks.find((task) => task.id === targetId)?.status ?? null;
}

const withStatus = (tasks: Task[], id: string, status: string) =>
  tasks.map((task) => (task.id === id && task.status !== status ? { ...task, status } : task));

export function boardReducer(state: BoardState, action: BoardAction): BoardState {
  switch (action.type) {
    case 'loaded':
      return { ...state, tasks: action.tasks };
    case 'start': {
      const task = state.tasks.find((candidate) => candidate.id === action.id);
      return task ? { ...state, drag: { id: task.id, from: task.status } } : state;
    }
    case 'over':
      return state.drag ? { ...state, tasks: withStatus(state.tasks, state.drag.id, action.status) } : state;
    case 'drop':
      return state.drag ? { tasks: withStatus(state.tasks, state.drag.id, action.status), drag: null } : state;
    case 'cancel':
      return state.drag ? { tasks: withStatus(state.tasks, state.drag.id, state.drag.from), drag: null } : state;
  }
}
