import { act, render, renderHook, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import * as host from '../testing/fake-host';
import { progress, storedJob, summary } from '../testing/job-fixtures';
import { JobsProvider, useJobs, type JobsValue } from './jobs-provider';

vi.mock('../api/host', () => import('../testing/fake-host'));

let store: JobsValue;
function Probe() {
  store = useJobs();
  return null;
}

function mount() {
  return render(
    <JobsProvider>
      <Probe />
    </JobsProvider>,
  );
}

const emit = (event: string, payload: unknown) => act(() => host.emit(event, payload));
const progressOf = (jobId: string) => [...(store.progressByJob.get(jobId)?.entries() ?? [])].map(([key, p]) => `${key} ${p.status}`);

beforeEach(() => {
  host.resetHost();
  host.answer('get_jobs', []);
});
afterEach(() => vi.restoreAllMocks());

describe('following builds through their events', () => {
  test('one build: counted while running, per-track progress kept in first-seen order, reloaded at its end', async () => {
    mount();
    await waitFor(() => expect(host.callsOf('get_jobs')).toEqual([{ cmd: 'get_jobs', args: {} }]));
    expect(store.runningCount).toBe(0);

    emit('job_updated', summary('j1', 0, 3));
    expect([store.runningCount, store.totalTracksRemaining]).toEqual([1, 3]);

    emit('export_progress', progress('j1', 0, 0, 'running'));
    emit('export_progress', progress('j1', 0, 1, 'running'));
    emit('export_progress', progress('j1', 0, 0, 'done'));
    emit('export_progress', progress('j1', 0, 1, 'done'));
    emit('job_updated', summary('j1', 1, 3));
    expect(store.totalTracksRemaining).toBe(2);
    // A track without a master: skipped in every format, and the count of done tracks stays.
    emit('export_progress', progress('j1', 1, 0, 'skipped'));
    emit('export_progress', progress('j1', 1, 1, 'skipped'));
    expect(progressOf('j1')).toEqual(['0-0 done', '0-1 done', '1-0 skipped', '1-1 skipped']);
    expect(store.totalTracksRemaining).toBe(2);
    // The list is not reloaded while the job runs.
    expect(host.callsOf('get_jobs')).toHaveLength(1);

    const finished = storedJob('j1', { label: 'Export: Night Drive' });
    host.answer('get_jobs', [finished]);
    emit('job_updated', summary('j1', 2, 3, 'done'));
    expect([store.runningCount, store.totalTracksRemaining]).toEqual([0, 0]);
    await waitFor(() => expect(store.jobs).toEqual([finished]));
    expect(host.callsOf('get_jobs')).toHaveLength(2);
    // Progress outlives the job's run.
    expect(progressOf('j1')).toHaveLength(4);
  });

  test('two jobs add up; an update keeps a job in its place; an error end removes only that job', async () => {
    mount();
    emit('job_updated', summary('a', 0, 3));
    emit('job_updated', summary('b', 1, 4));
    expect([store.runningCount, store.totalTracksRemaining]).toEqual([2, 6]);
    emit('job_updated', summary('a', 2, 3));
    expect([...store.activeJobs.keys()]).toEqual(['a', 'b']);
    expect(store.totalTracksRemaining).toBe(4);

    emit('job_updated', summary('a', 2, 3, 'error', ['Intro [mp3]: ffmpeg failed: boom']));
    expect([...store.activeJobs.keys()]).toEqual(['b']);
    expect([store.runningCount, store.totalTracksRemaining]).toEqual([1, 3]);
    await waitFor(() => expect(host.callsOf('get_jobs')).toHaveLength(2));
  });

  test('progress for a job that has not been announced is stored all the same', () => {
    mount();
    emit('export_progress', progress('late', 0, 0, 'running'));
    expect(progressOf('late')).toEqual(['0-0 running']);
    expect(store.runningCount).toBe(0);
  });

  test('after unmounting, the end of a job starts no reload', async () => {
    const view = mount();
    await waitFor(() => expect(host.callsOf('get_jobs')).toHaveLength(1));
    view.unmount();
    host.emit('job_updated', summary('j1', 3, 3, 'done'));
    expect(host.callsOf('get_jobs')).toHaveLength(1);
  });
});

describe('job operations', () => {
  test('deleting removes the job in place without a reload and keeps its progress', async () => {
    host.answer('get_jobs', [storedJob('a'), storedJob('b'), storedJob('c')]);
    host.answer('delete_job', null);
    mount();
    await waitFor(() => expect(store.jobs).toHaveLength(3));
    emit('export_progress', progress('b', 0, 0, 'done'));

    await act(() => store.deleteJob('b'));
    expect(host.callsOf('delete_job')).toEqual([{ cmd: 'delete_job', args: { id: 'b' } }]);
    expect(store.jobs.map((job) => job.id)).toEqual(['a', 'c']);
    expect(host.callsOf('get_jobs')).toHaveLength(1);
    expect(progressOf('b')).toEqual(['0-0 done']);
  });

  test('a failed delete is passed on and the list stays', async () => {
    host.answer('get_jobs', [storedJob('a')]);
    host.rejectWith('delete_job', 'database is locked');
    mount();
    await waitFor(() => expect(store.jobs).toHaveLength(1));
    await expect(act(() => store.deleteJob('a'))).rejects.toBe('database is locked');
    expect(store.jobs.map((job) => job.id)).toEqual(['a']);
  });

  test('clearing reloads the list and waits for it; a failed clear does not reload', async () => {
    host.answer('get_jobs', [storedJob('a'), storedJob('r', { status: 'running' })]);
    host.answer('clear_jobs', null);
    mount();
    await waitFor(() => expect(store.jobs).toHaveLength(2));

    host.answer('get_jobs', [storedJob('r', { status: 'running' })]);
    await act(() => store.clearJobs());
    expect(host.commandNames().slice(-2)).toEqual(['clear_jobs', 'get_jobs']);
    expect(store.jobs.map((job) => job.id)).toEqual(['r']);

    host.rejectWith('clear_jobs', 'disk I/O error');
    await expect(act(() => store.clearJobs())).rejects.toBe('disk I/O error');
    expect(host.callsOf('get_jobs')).toHaveLength(2);
  });

  test('a failed load is written to the console and the earlier list stays', async () => {
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
    host.answer('get_jobs', [storedJob('a')]);
    mount();
    await waitFor(() => expect(store.jobs).toHaveLength(1));
    host.rejectWith('get_jobs', 'Database not initialized');
    await act(() => store.loadJobs());
    expect(consoleError).toHaveBeenCalledWith('Failed to load jobs:', 'Database not initialized');
    expect(store.jobs.map((job) => job.id)).toEqual(['a']);
  });

  test('the history exports send the chosen path and pass failures on', async () => {
    host.answer('export_jobs_json', null);
    host.rejectWith('export_jobs_csv', 'Permission denied (os error 13)');
    mount();
    await act(() => store.exportJobsJson('/tmp/jobs.json'));
    await expect(store.exportJobsCsv('/root/jobs.csv')).rejects.toBe('Permission denied (os error 13)');
    expect(host.calls.filter((call) => call.cmd.startsWith('export_'))).toEqual([
      { cmd: 'export_jobs_json', args: { path: '/tmp/jobs.json' } },
      { cmd: 'export_jobs_csv', args: { path: '/root/jobs.csv' } },
    ]);
  });
});

test('useJobs outside the provider says where it belongs', () => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  expect(() => renderHook(() => useJobs())).toThrow('useJobs must be used within JobsProvider');
});
