import { act, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import type { Task } from '../api/types';
import { openTabTitles, project, renderInApp } from '../testing/test-providers';
import * as host from '../testing/fake-host';
import { task as taskRecord } from '../testing/test-tasks';
import { useKeptProjects } from '../shell/kept-lists';
import { DashboardView } from './dashboard-view';

vi.mock('../api/host', () => import('../testing/fake-host'));

function task(n: number, overrides: Partial<Task> = {}): Task {
  return taskRecord({ id: `t${n}`, title: `Task ${n}`, order_index: n, ...overrides });
}

const projects = (count: number) =>
  Array.from({ length: count }, (_, n) => project({ id: `p${n}`, name: `Project ${n}`, status: 'mixing' }));

let consoleError: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  host.resetHost();
  consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => vi.restoreAllMocks());

async function show() {
  renderInApp(<DashboardView />);
  expect(screen.getByText('Loading...')).toBeTruthy();
  await screen.findByText('Dashboard', { selector: 'h1' });
}

const rowTitles = (panel: string) =>
  [...screen.getByRole('region', { name: panel }).querySelectorAll('li')].map(
    (row) => row.querySelector('p')?.textContent,
  );

describe('loading', () => {
  test.each([
    {
      description: '7 projects show the first 5; 12 tasks of which 3 complete show the other 9',
      projects: projects(7),
      tasks: Array.from({ length: 12 }, (_, n) => task(n, { status: n % 4 === 1 ? 'complete' : 'todo' })),
      shownProjects: [0, 1, 2, 3, 4].map((n) => `Project ${n}`),
      shownTasks: [0, 2, 3, 4, 6, 7, 8, 10, 11].map((n) => `Task ${n}`),
    },
    {
      description: '15 open tasks show the first 10; review and in progress count as open',
      projects: projects(2),
      tasks: Array.from({ length: 15 }, (_, n) => task(n, { status: ['review', 'in_progress', 'todo'][n % 3] })),
      shownProjects: ['Project 0', 'Project 1'],
      shownTasks: Array.from({ length: 10 }, (_, n) => `Task ${n}`),
    },
  ])('$description', async ({ projects, tasks, shownProjects, shownTasks }) => {
    host.answer('get_projects', projects);
    host.answer('get_tasks', tasks);
    await show();
    expect(rowTitles('Recent Projects')).toEqual(shownProjects);
    expect(rowTitles('Active Tasks')).toEqual(shownTasks);
    // The task list is asked for without a filter.
    expect(host.callsOf('get_tasks')).toStrictEqual([{ cmd: 'get_tasks', args: {} }]);
  });

  test('rows show the stored values: type • status, status • priority and the task type', async () => {
    host.answer('get_projects', [project({ name: 'Blue Lights', type: 'single', status: 'planning' })]);
    host.answer('get_tasks', [task(1, { title: 'Mix notes', status: 'in_progress', priority: 'urgent', task_type: 'admin' })]);
    await show();
    expect(screen.getByRole('region', { name: 'Recent Projects' }).querySelector('li')?.textContent).toBe(
      'Blue Lightssingle • planning',
    );
    expect(screen.getByRole('region', { name: 'Active Tasks' }).querySelector('li')?.textContent).toBe(
      'Mix notesin_progress • urgentadmin',
    );
  });

  test('a name cut to one line shows whole on hover', async () => {
    const long = 'Night Drive Sessions, Remastered and Extended with Bonus Material from the Vault';
    host.answer('get_projects', [project({ name: long })]);
    host.answer('get_tasks', [task(1, { title: `${long}: master` })]);
    await show();
    for (const [panel, name] of [['Recent Projects', long], ['Active Tasks', `${long}: master`]]) {
      const line = within(screen.getByRole('region', { name: panel })).getByText(name);
      expect(line.className).toContain('truncate');
      expect(line.getAttribute('title')).toBe(name);
    }
  });

  test.each([
    ['the projects', 'get_projects'],
    ['the tasks', 'get_tasks'],
  ])('when loading %s fails both panels stay empty and the error is logged', async (_description, failing) => {
    host.answer('get_projects', projects(3));
    host.answer('get_tasks', [task(1)]);
    host.rejectWith(failing, 'Database not initialized');
    await show();
    expect(within(screen.getByRole('region', { name: 'Recent Projects' })).getByText('No projects yet.')).toBeTruthy();
    expect(within(screen.getByRole('region', { name: 'Active Tasks' })).getByText('No active tasks.')).toBeTruthy();
    expect(consoleError).toHaveBeenCalledWith('Failed to load dashboard data:', 'Database not initialized');
  });
});

test('rows open the project and the task in detail tabs', async () => {
  const user = userEvent.setup();
  host.answer('get_projects', [project({ name: 'Blue Lights' })]);
  host.answer('get_tasks', [task(1, { title: 'Mix notes' })]);
  await show();
  await user.click(within(screen.getByRole('region', { name: 'Active Tasks' })).getByText('Mix notes'));
  await user.click(within(screen.getByRole('region', { name: 'Recent Projects' })).getByText('Blue Lights'));
  // The same task again only activates its tab.
  await user.click(within(screen.getByRole('region', { name: 'Active Tasks' })).getByText('Mix notes'));
  expect(openTabTitles()).toEqual(['Dashboard', 'Task: Mix notes', 'Blue Lights']);
  expect([...document.querySelectorAll('[data-testid=tabs] li')].map((tab) => tab.getAttribute('data-route'))).toEqual([
    '/',
    '/tasks/detail',
    '/projects/detail',
  ]);
  expect(document.querySelector('[data-testid=tabs] li[data-active=true]')?.textContent).toBe('Task: Mix notes');
});

describe('later visits', () => {
  // The dashboard shown and left as its tab is, with a project change said the way the
  // project dialog and the workspace say it.
  function Visits() {
    const [shown, setShown] = useState(true);
    const kept = useKeptProjects();
    return (
      <>
        {shown && <DashboardView />}
        <button onClick={() => setShown((now) => !now)}>visit</button>
        <button onClick={() => kept?.changed()}>change</button>
        <p data-testid="projects-list-kept">{String(Boolean(kept?.records))}</p>
      </>
    );
  }
  const visitAgain = async () => {
    await act(async () => screen.getByText('visit').click());
    await act(async () => screen.getByText('visit').click());
    await screen.findByText('Dashboard', { selector: 'h1' });
  };

  test('draw the projects read before without reading them again, until a project changes', async () => {
    host.answer('get_projects', projects(7));
    host.answer('get_tasks', [task(1)]);
    renderInApp(<Visits />);
    await screen.findByText('Dashboard', { selector: 'h1' });
    await visitAgain();
    expect(rowTitles('Recent Projects')).toEqual([0, 1, 2, 3, 4].map((n) => `Project ${n}`));
    expect(host.callsOf('get_projects')).toHaveLength(1);
    // The tasks are read on every visit, as before.
    expect(host.callsOf('get_tasks')).toHaveLength(2);
    // The projects list reads its own first copy: changes made elsewhere since the start show there.
    expect(screen.getByTestId('projects-list-kept').textContent).toBe('false');

    host.answer('get_projects', [project({ id: 'p9', name: 'Renamed' }), ...projects(7)]);
    await act(async () => screen.getByText('change').click());
    await visitAgain();
    expect(host.callsOf('get_projects')).toHaveLength(2);
    expect(rowTitles('Recent Projects')).toEqual(['Renamed', ...[0, 1, 2, 3].map((n) => `Project ${n}`)]);
  });

  test('a failed read keeps nothing, so the next visit reads again', async () => {
    host.rejectWith('get_projects', 'Database not initialized');
    host.answer('get_tasks', []);
    renderInApp(<Visits />);
    await screen.findByText('Dashboard', { selector: 'h1' });
    host.answer('get_projects', projects(2));
    await visitAgain();
    expect(host.callsOf('get_projects')).toHaveLength(2);
    expect(rowTitles('Recent Projects')).toEqual(['Project 0', 'Project 1']);
  });
});
