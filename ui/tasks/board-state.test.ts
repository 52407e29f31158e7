import { describe, expect, test } from 'vitest';
import { boardReducer, columnId, targetStatus, type BoardAction, type BoardState } from './board-state';
import { task } from '../testing/test-tasks';

const list = [task({ id: 'a', status: 'todo' }), task({ id: 'b', status: 'review' }), task({ id: 'c', status: 'todo' })];
const loaded: BoardState = { tasks: list, drag: null };

const run = (actions: BoardAction[], from: BoardState = loaded) => actions.reduce(boardReducer, from);
const statuses = (state: BoardState) => state.tasks.map((item) => `${item.id}:${item.status}`);

describe('the board reducer', () => {
  test.each<{ description: string; actions: BoardAction[]; statuses: string[]; dragging: string | null }>([
    {
      description: 'passing over a column moves the dragged task there at once, keeping list order',
      actions: [{ type: 'start', id: 'a' }, { type: 'over', status: 'complete' }],
      statuses: ['a:complete', 'b:review', 'c:todo'],
      dragging: 'a',
    },
    {
      description: 'a drop sets the target status and ends the drag',
      actions: [{ type: 'start', id: 'c' }, { type: 'over', status: 'review' }, { type: 'drop', status: 'in_progress' }],
      statuses: ['a:todo', 'b:review', 'c:in_progress'],
      dragging: null,
    },
    {
      description: 'a cancel after several columns restores the status the drag began with',
      actions: [
        { type: 'start', id: 'b' },
        { type: 'over', status: 'todo' },
        { type: 'over', status: 'complete' },
        { type: 'cancel' },
      ],
      statuses: ['a:todo', 'b:review', 'c:todo'],
      dragging: null,
    },
    {
      description: 'moves and drops without a drag change nothing',
      actions: [{ type: 'over', status: 'complete' }, { type: 'drop', status: 'complete' }, { type: 'cancel' }],
      statuses: ['a:todo', 'b:review', 'c:todo'],
      dragging: null,
    },
    {
      description: 'a reload after a failed update brings back the stored statuses',
      actions: [{ type: 'start', id: 'a' }, { type: 'drop', status: 'complete' }, { type: 'loaded', tasks: list }],
      statuses: ['a:todo', 'b:review', 'c:todo'],
      dragging: null,
    },
  ])('$description', ({ actions, statuses: expected, dragging }) => {
    const state = run(actions);
    expect(statuses(state)).toEqual(expected);
    expect(state.drag?.id ?? null).toBe(dragging);
  });

  test('the drag remembers the status it began with, not one taken while moving', () => {
    const moved = run([{ type: 'start', id: 'a' }, { type: 'over', status: 'review' }]);
    expect(moved.drag).toEqual({ id: 'a', from: 'todo' });
    expect(statuses(run([{ type: 'cancel' }], moved))).toEqual(['a:todo', 'b:review', 'c:todo']);
  });
});

describe('the status a drop target stands for', () => {
  test.each([
    { target: columnId('complete'), status: 'complete' },
    { target: 'b', status: 'review' },
    { target: 'gone', status: null },
  ])('$target gives $status', ({ target, status }) => {
    expect(targetStatus(list, target)).toBe(status);
  });

  test('a card gives the status its task has now, after the list changed', () => {
    const moved = run([{ type: 'start', id: 'b' }, { type: 'over', status: 'todo' }]);
    expect(targetStatus(moved.tasks, 'b')).toBe('todo');
  });
});
