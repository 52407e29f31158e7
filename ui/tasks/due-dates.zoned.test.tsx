// Runs once per time zone (see the test projects in vite.config.ts): a calendar day must stay
// the same day both west of Greenwich, where midnight UTC is the evening before, and far east of it.
import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, test, vi } from 'vitest';
import { renderInApp } from '../testing/test-providers';
import * as host from '../testing/fake-host';
import { calendarDay } from './due-date';
import { TaskDetailView } from './task-detail';
import { TaskDialog } from './task-dialog';
import { TasksView, viewModeKey } from './tasks-view';
import { task } from '../testing/test-tasks';

vi.mock('../api/host', () => import('../testing/fake-host'));
vi.setConfig({ testTimeout: 20000 });

const fifthOfMarch = new Date(2024, 2, 5);
const due = task({ id: 't1', title: 'Send masters', due_date: '2024-03-05' });

beforeEach(() => {
  host.resetHost();
  localStorage.clear();
  host.answer('get_tasks', [due]);
  host.answer('get_task', due);
  for (const list of ['get_projects', 'get_artists', 'get_contacts', 'get_vendors']) host.answer(list, []);
  host.answer('update_task', null);
});

test('the zone is one of the two this file runs under', () => {
  const zone = Intl.DateTimeFormat().resolvedOptions().timeZone;
  expect(['America/Los_Angeles', 'Pacific/Auckland']).toContain(zone);
  // Winter in Los Angeles, summer in Auckland: eight hours behind, thirteen ahead.
  expect(fifthOfMarch.getTimezoneOffset()).toBe(zone === 'America/Los_Angeles' ? 480 : -780);
});

describe('a stored calendar day', () => {
  test('reads as that local day', () => {
    const day = calendarDay('2024-03-05')!;
    expect([day.getFullYear(), day.getMonth(), day.getDate(), day.getHours()]).toEqual([2024, 2, 5, 0]);
  });

  test.each(['', '2024-3-5', '2024-02-30', '2024-03-05T00:00:00Z', 'soon'])('"%s" is no calendar day', (text) => {
    expect(calendarDay(text)).toBeNull();
  });

  test('shows as the 5th in the table, on a card and on the detail page', async () => {
    const short = fifthOfMarch.toLocaleDateString();
    renderInApp(<TasksView />);
    const row = (await screen.findByText('Send masters')).closest('tr')!;
    expect(row.querySelectorAll('td')[5]!.textContent).toBe(short);

    await userEvent.click(screen.getByTitle('Kanban view'));
    expect(within(screen.getByRole('button', { name: 'Send masters' })).getByText(`Due ${short}`)).toBeTruthy();
    localStorage.setItem(viewModeKey, 'list');

    renderInApp(<TaskDetailView data={due} />);
    const long = fifthOfMarch.toLocaleDateString(undefined, { year: 'numeric', month: 'short', day: 'numeric' });
    expect(screen.getByText(long)).toBeTruthy();
  });

  test('goes back unchanged from the dialog, and a picked day is sent as that day', async () => {
    const onClose = vi.fn();
    renderInApp(<TaskDialog open task={due} onClose={onClose} />);
    const dialog = screen.getByRole('dialog');
    expect(within(dialog).getByText('March 5th, 2024')).toBeTruthy();
    await userEvent.click(within(dialog).getByRole('button', { name: 'Save Changes' }));
    await waitFor(() => expect(onClose).toHaveBeenCalledWith(true));
    expect(host.callsOf('update_task')[0]!.args.dueDate).toBe('2024-03-05');

    await userEvent.click(within(dialog).getByText('March 5th, 2024'));
    await userEvent.click(await screen.findByRole('button', { name: /March 20th, 2024/ }));
    await userEvent.click(within(dialog).getByRole('button', { name: 'Save Changes' }));
    await waitFor(() => expect(host.callsOf('update_task')).toHaveLength(2));
    expect(host.callsOf('update_task')[1]!.args.dueDate).toBe('2024-03-20');
  });
});
