import { act, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import * as host from '../testing/fake-host';
import { BackupStatusBadge } from './backup-status-badge';

vi.mock('../api/host', () => import('../testing/fake-host'));

beforeEach(() => {
  host.resetHost();
  vi.useFakeTimers();
});

afterEach(() => vi.useRealTimers());

const badge = () => screen.queryByTestId('backup-status');
const shown = () => (badge() ? { text: badge()!.textContent, tooltip: badge()!.getAttribute('title') } : null);
const status = (payload: string) => act(() => host.emit('backup:status', payload));
const wait = (ms: number) => act(() => vi.advanceTimersByTime(ms));

test('running stays until the end; done shows for 3 s; an error shows its message for 5 s', () => {
  render(<BackupStatusBadge />);
  expect(badge()).toBeNull();

  status('running');
  wait(60_000);
  expect(shown()).toEqual({ text: 'Backing up…', tooltip: 'Backing up…' });

  status('done');
  expect(shown()).toEqual({ text: 'Backed up', tooltip: 'Backup complete' });
  wait(2999);
  expect(badge()).not.toBeNull();
  wait(1);
  expect(badge()).toBeNull();

  status('error:Backup dest failed: disk full');
  expect(shown()).toEqual({ text: 'Backup failed', tooltip: 'Backup dest failed: disk full' });
  wait(4999);
  expect(badge()).not.toBeNull();
  wait(1);
  expect(badge()).toBeNull();
});

test.each([
  ['"error:" alone fails with an empty tooltip', ['error:'], { text: 'Backup failed', tooltip: '' }],
  ['done without running still shows', ['done'], { text: 'Backed up', tooltip: 'Backup complete' }],
  ['the prefix in capitals is ignored', ['ERROR:x'], null],
  ['other texts are ignored', ['paused', ''], null],
  ['running clears the last error', ['error:x', 'running'], { text: 'Backing up…', tooltip: 'Backing up…' }],
])('%s', (_case, payloads, expected) => {
  render(<BackupStatusBadge />);
  for (const payload of payloads) status(payload);
  expect(shown()).toEqual(expected);
});

test('a backup that starts while "done" is still shown is not hidden by the earlier timer', () => {
  render(<BackupStatusBadge />);
  status('done');
  wait(2000);
  status('running');
  wait(5000);
  expect(shown()?.text).toBe('Backing up…');
});

test('the subscription ends with the badge', () => {
  const { unmount } = render(<BackupStatusBadge />);
  unmount();
  // A listener left behind would set its return-to-idle timer here.
  status('done');
  expect(vi.getTimerCount()).toBe(0);
});
