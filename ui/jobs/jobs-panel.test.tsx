import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import * as host from '../testing/fake-host';
import { progress, storedJob, summary } from '../testing/job-fixtures';
import { JobsPanel } from './jobs-panel';
import { JobsProvider } from './jobs-provider';

vi.mock('../api/host', () => import('../testing/fake-host'));

const interrupted = 'Interrupted: the application ended during the export';

function showPanel(open = true) {
  const onClose = vi.fn();
  const view = render(
    <JobsProvider>
      <JobsPanel open={open} onClose={onClose} />
    </JobsProvider>,
  );
  return { onClose, view };
}

const emit = (event: string, payload: unknown) => act(() => host.emit(event, payload));
const rows = () => screen.queryAllByTestId('job-row');
const rowLabels = () => rows().map((row) => row.querySelector('span[title]')?.textContent);
const rowOf = (label: string) => {
  const row = rows().find((candidate) => candidate.textContent?.includes(label));
  if (!row) throw new Error(`no row reads ${label}`);
  return row;
};
const progressLines = (row: HTMLElement) =>
  within(within(row).getByRole('list', { name: 'Progress' }))
    .getAllByRole('listitem')
    .map((line) => `${line.querySelector('svg')?.getAttribute('aria-label')} ${line.textContent}`);

beforeEach(() => {
  host.resetHost();
  host.answer('get_jobs', []);
});
afterEach(() => vi.restoreAllMocks());

describe('the rows', () => {
  test('nothing at all while closed; "No jobs yet." with no job', async () => {
    const { view } = showPanel(false);
    expect(view.container.innerHTML).toBe('');
    view.unmount();
    showPanel();
    expect(await screen.findByText('No jobs yet.')).toBeTruthy();
    expect(rows()).toEqual([]);
  });

  test('running jobs first, then stored ones newest first; each row derives its label, counts, errors and time', async () => {
    const completed = '2026-12-01T10:01:00+00:00';
    host.answer('get_jobs', [
      storedJob('stored-done', { label: 'Export: Blue Lights', completed_date: completed }),
      storedJob('stored-error', {
        label: 'Export: Night Drive',
        status: 'error',
        errors: JSON.stringify(['Intro [mp3]: ffmpeg failed: broken pipe', 'Outro [mp3]: ffmpeg failed: broken pipe']),
      }),
    ]);
    showPanel();
    await screen.findByText('Export: Blue Lights');
    emit('job_updated', summary('3f2a9c81-aaaa-4bbb-8ccc-000000000001', 3, 10));

    expect(rowLabels()).toEqual(['Job 3f2a9c81', 'Export: Blue Lights', 'Export: Night Drive']);
    const running = rowOf('Job 3f2a9c81');
    expect(running.textContent).toContain('3 / 10 tracks — 7 remaining');
    expect(within(running).getByLabelText('Running')).toBeTruthy();
    expect(within(running).queryByRole('button')).toBeNull();

    const done = rowOf('Export: Blue Lights');
    expect(within(done).getByLabelText('Done')).toBeTruthy();
    expect(done.textContent).toContain(new Date(completed).toLocaleString());
    expect(done.textContent).not.toContain('tracks —');

    const failed = rowOf('Export: Night Drive');
    expect(within(failed).getByLabelText('Error')).toBeTruthy();
    expect(within(failed).getByText('Intro [mp3]: ffmpeg failed: broken pipe')).toBeTruthy();
    expect(failed.textContent).not.toContain('Outro');
  });

  test('per-track progress lines keep their first place, with their icons and formats in capitals', async () => {
    showPanel();
    emit('job_updated', summary('job-1234567890', 0, 2));
    emit('export_progress', progress('job-1234567890', 0, 0, 'running', 'Intro'));
    emit('export_progress', progress('job-1234567890', 0, 1, 'running', 'Intro'));
    emit('export_progress', progress('job-1234567890', 0, 0, 'done', 'Intro'));
    emit('export_progress', progress('job-1234567890', 0, 1, 'error', 'Intro'));
    emit('export_progress', progress('job-1234567890', 1, 0, 'skipped', 'Outro'));
    expect(progressLines(rowOf('Job job-1234'))).toEqual(['Done IntroMP3', 'Error IntroFLAC', 'Skipped OutroMP3']);
  });

  test('a job moves from its live row to its stored row when it ends, keeping its progress lines', async () => {
    showPanel();
    emit('job_updated', summary('b7c1d2e3-0000', 0, 1));
    emit('export_progress', progress('b7c1d2e3-0000', 0, 0, 'done', 'Intro'));
    expect(rowOf('Job b7c1d2e3').textContent).toContain('0 / 1 tracks — 1 remaining');

    host.answer('get_jobs', [
      storedJob('b7c1d2e3-0000', { label: 'Export: Night Drive', status: 'error', errors: '["Intro [mp3]: ffmpeg failed: x"]' }),
    ]);
    emit('job_updated', summary('b7c1d2e3-0000', 0, 1, 'error', ['Intro [mp3]: ffmpeg failed: x']));
    const row = await waitFor(() => rowOf('Export: Night Drive'));
    expect(rowLabels()).toEqual(['Export: Night Drive']);
    expect(within(row).getByLabelText('Error')).toBeTruthy();
    expect(row.textContent).toContain('Intro [mp3]: ffmpeg failed: x');
    expect(progressLines(row)).toEqual(['Done IntroMP3']);
  });

  test('a stored job still "running" with no live run shows the spinner, no counts and no delete button', async () => {
    host.answer('get_jobs', [storedJob('stale', { status: 'running', completed_date: null, errors: null })]);
    showPanel();
    const row = await waitFor(() => rowOf('Export: stale'));
    expect(within(row).getByLabelText('Running')).toBeTruthy();
    expect(row.textContent).not.toContain('tracks');
    expect(within(row).queryByRole('button')).toBeNull();
  });

  test.each([
    ['not JSON', '{oops'],
    ['not a list', '"just text"'],
    ['empty', ''],
  ])('stored errors that are %s show no error line', async (_case, errors) => {
    host.answer('get_jobs', [storedJob('odd', { status: 'error', errors })]);
    showPanel();
    const row = await waitFor(() => rowOf('Export: odd'));
    expect(row.querySelector('.text-destructive-text:not(svg)')).toBeNull();
  });
});

describe('deleting and clearing', () => {
  test('a job cut short by the application ending shows its error and can be deleted and cleared', async () => {
    host.answer('get_jobs', [
      storedJob('cut-short', {
        label: 'Export: Night Drive',
        status: 'error',
        errors: JSON.stringify([interrupted]),
        completed_date: '2026-12-02T08:00:00+00:00',
      }),
      storedJob('other', { label: 'Export: Blue Lights' }),
    ]);
    host.answer('delete_job', null);
    host.answer('clear_jobs', null);
    showPanel();
    const row = await waitFor(() => rowOf('Export: Night Drive'));
    expect(within(row).getByText(interrupted)).toBeTruthy();
    expect(within(row).getByLabelText('Error')).toBeTruthy();

    fireEvent.click(within(row).getByRole('button', { name: 'Delete Export: Night Drive' }));
    await waitFor(() => expect(rowLabels()).toEqual(['Export: Blue Lights']));
    expect(host.callsOf('delete_job')).toEqual([{ cmd: 'delete_job', args: { id: 'cut-short' } }]);

    host.answer('get_jobs', []);
    fireEvent.click(screen.getByTitle('Clear completed'));
    await screen.findByText('No jobs yet.');
    expect(host.commandNames().slice(-2)).toEqual(['clear_jobs', 'get_jobs']);
  });

  test('a failed delete or clear is not shown and leaves the rows as they were', async () => {
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
    host.answer('get_jobs', [storedJob('a', { label: 'Export: A' })]);
    host.rejectWith('delete_job', 'database is locked');
    host.rejectWith('clear_jobs', 'database is locked');
    showPanel();
    const row = await waitFor(() => rowOf('Export: A'));
    fireEvent.click(within(row).getByRole('button', { name: 'Delete Export: A' }));
    fireEvent.click(screen.getByTitle('Clear completed'));
    await waitFor(() => expect(consoleError).toHaveBeenCalledTimes(2));
    expect(rowLabels()).toEqual(['Export: A']);
    expect(screen.queryByText(/locked/)).toBeNull();
  });

  test('the close button asks the frame to close the panel', () => {
    const { onClose } = showPanel();
    fireEvent.click(screen.getByRole('button', { name: 'Close jobs panel' }));
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});

describe('exporting the history', () => {
  const exportButtons = () => [screen.getByRole('button', { name: 'JSON' }), screen.getByRole('button', { name: 'CSV' })];
  const disabled = () => exportButtons().map((button) => (button as HTMLButtonElement).disabled);

  test.each([
    ['JSON', 'json', 'Export jobs history as JSON'],
    ['CSV', 'csv', 'Export jobs history as CSV'],
  ])('%s asks where to save nubo-jobs.%s and writes the history there', async (name, kind, tooltip) => {
    const dialog = host.hold('plugin:dialog|save');
    host.answer(`export_jobs_${kind}`, null);
    showPanel();
    const button = screen.getByRole('button', { name });
    expect(button.getAttribute('title')).toBe(tooltip);
    fireEvent.click(button);
    await waitFor(() => expect(dialog).toHaveLength(1));
    expect(disabled()).toEqual([true, true]);
    expect(host.callsOf('plugin:dialog|save')[0]!.args).toEqual({
      options: { defaultPath: `nubo-jobs.${kind}`, filters: [{ name: kind.toUpperCase(), extensions: [kind] }] },
    });

    await act(async () => dialog[0]!.resolve(`/home/me/history.${kind}`));
    expect(host.callsOf(`export_jobs_${kind}`)).toEqual([{ cmd: `export_jobs_${kind}`, args: { path: `/home/me/history.${kind}` } }]);
    expect(disabled()).toEqual([false, false]);
  });

  test('cancelling the dialog writes nothing; a failed write is not shown; both leave the buttons usable', async () => {
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
    host.answer('plugin:dialog|save', null);
    showPanel();
    fireEvent.click(screen.getByRole('button', { name: 'CSV' }));
    await waitFor(() => expect(disabled()).toEqual([false, false]));
    expect(host.commandNames().filter((name) => name.startsWith('export_'))).toEqual([]);

    host.answer('plugin:dialog|save', '/root/nubo-jobs.json');
    host.rejectWith('export_jobs_json', 'Permission denied (os error 13)');
    fireEvent.click(screen.getByRole('button', { name: 'JSON' }));
    await waitFor(() => expect(consoleError).toHaveBeenCalledWith('Failed to export jobs:', 'Permission denied (os error 13)'));
    expect(disabled()).toEqual([false, false]);
    expect(screen.queryByText(/Permission denied/)).toBeNull();
  });
});
