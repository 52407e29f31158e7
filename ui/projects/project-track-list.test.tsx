import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { DndContext } from '@dnd-kit/core';
import { SortableContext } from '@dnd-kit/sortable';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import * as host from '../testing/fake-host';
import { withPointerEvents } from '../testing/pointer-events';
import { ProjectTrackList, TrackRow, type TrackRowProps } from './project-track-list';
import { makeTrack, renderInApp } from '../testing/test-fixtures';

vi.mock('../api/host', () => import('../testing/fake-host'));

let consoleError: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  host.resetHost();
  consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

const four = [1, 2, 3, 4].map((n) => makeTrack(`t${n}`, { title: `Song ${n}`, track_number: n, order_index: n - 1 }));
const showList = () => renderInApp(<ProjectTrackList projectId="p1" projectName="Blue Lights" defaults={{}} />);
const titles = () => [...document.querySelectorAll('[data-track-id]')].map((row) => within(row as HTMLElement).getByText(/^Song/).textContent);
const numbers = () => [...document.querySelectorAll('[data-track-id]')].map((row) => row.children[1]!.textContent);

describe('TrackRow', { timeout: 20_000 }, () => {
  const mastered = makeTrack('t1', { title: 'Wave', master_file_id: 'm1', master_file_path: '/lib/tracks/wave.wav' });
  const base = (overrides: Partial<TrackRowProps>): TrackRowProps => ({
    track: mastered,
    index: 0,
    onEdit: vi.fn(),
    onDelete: vi.fn(),
    activeTrack: null,
    playing: false,
    loading: false,
    toggle: vi.fn(),
    play: vi.fn(),
    canPlayExt: () => 'maybe',
    ...overrides,
  });
  const row = (props: TrackRowProps) =>
    render(
      <DndContext>
        <SortableContext items={[props.track.id]}>
          <ul>
            <TrackRow {...props} />
          </ul>
        </SortableContext>
      </DndContext>,
    );

  test.each([
    ['no master file', { track: makeTrack('t1') }, 'Play', true, 'play'],
    ['a format the player lacks', { canPlayExt: () => '' }, 'Unsupported format', true, 'play'],
    ['a playable idle row', {}, 'Play', false, 'play'],
    ['the active row while it plays', { activeTrack: mastered, playing: true }, 'Pause', false, 'pause'],
    ['the active row while it loads', { activeTrack: mastered, loading: true }, 'Play', true, 'spinner'],
    ['another row while the active one loads', { activeTrack: makeTrack('t2'), loading: true, playing: true }, 'Play', false, 'play'],
  ] as const)('play button for %s', (_description, overrides, tooltip, disabled, icon) => {
    row(base(overrides as Partial<TrackRowProps>));
    const button = screen.getByTitle(tooltip) as HTMLButtonElement;
    expect(button.disabled).toBe(disabled);
    expect(button.querySelector('svg')!.getAttribute('class')).toContain(
      { play: 'lucide-play', pause: 'lucide-pause', spinner: 'animate-spin' }[icon],
    );
  });

  test('a click plays another track and toggles the active one', () => {
    const play = vi.fn();
    const toggle = vi.fn();
    const { unmount } = row(base({ play, toggle }));
    fireEvent.click(screen.getByTitle('Play'));
    expect(play).toHaveBeenCalledWith(mastered);
    unmount();
    row(base({ play, toggle, activeTrack: { ...mastered }, playing: true }));
    fireEvent.click(screen.getByTitle('Pause'));
    expect(toggle).toHaveBeenCalledTimes(1);
    expect(play).toHaveBeenCalledTimes(1);
  });

  test('shows its number or its place, and the details that are present', () => {
    row(base({ index: 4, track: makeTrack('t1', { title: 'Wave', genre: 'Ambient', bpm: 0, key: 'Am', explicit: true, isrc: 'US-AB1-24-00001' }) }));
    const line = screen.getByText('Wave').closest('li')!;
    expect(line.children[1]!.textContent).toBe('5');
    expect([...screen.getByText('Ambient').parentElement!.children].map((part) => part.textContent)).toEqual([
      'Ambient',
      'Am',
      'E',
      'No master file',
    ]);
    expect(screen.getByText('US-AB1-24-00001').className).toContain('xl:block');
  });
});

describe('the track list', { timeout: 20_000 }, () => {
  test('shows the loaded tracks; Add Track proposes the next number whatever the numbers are', async () => {
    const user = userEvent.setup();
    host.answer('get_tracks', four.map((track, at) => ({ ...track, track_number: [7, null, 9, 2][at] })));
    showList();
    await screen.findByText('Song 4');
    expect(numbers()).toEqual(['7', '2', '9', '2']);
    await user.click(screen.getByRole('button', { name: 'Add Track' }));
    expect((screen.getByLabelText('Track #') as HTMLInputElement).value).toBe('5');
  });

  test('a saved track dialog loads the tracks again; a cancelled one does not', async () => {
    const user = userEvent.setup();
    host.answer('get_tracks', []);
    host.answer('create_track', makeTrack('t9', { title: 'New' }));
    showList();
    await user.click(await screen.findByRole('button', { name: 'Add the first track' }));
    await user.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(host.callsOf('get_tracks')).toHaveLength(1);
    await user.click(screen.getByRole('button', { name: 'Add Track' }));
    await user.type(screen.getByLabelText(/Title/), 'New');
    await user.click(within(screen.getByRole('dialog')).getByRole('button', { name: 'Add Track' }));
    await waitFor(() => expect(host.callsOf('get_tracks')).toHaveLength(2));
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  test.each([
    ['with a master file', { master_file_id: 'm2', master_file_path: '/lib/tracks/two.wav' },
      'Are you sure? This will permanently delete the track, its metadata and its master audio file in the project folder on disk. This cannot be undone.'],
    ['without one', {},
      'Are you sure? This will permanently delete the track and its metadata. This cannot be undone.'],
  ])('deleting a track %s says what goes and keeps the other numbers', async (_description, master, text) => {
    const user = userEvent.setup();
    const three = four.slice(0, 3).map((track) => (track.id === 't2' ? { ...track, ...master } : track));
    host.answer('get_tracks', three);
    host.answer('delete_track', null);
    showList();
    await screen.findByText('Song 3');
    const second = document.querySelector('[data-track-id=t2]') as HTMLElement;
    await user.click(within(second).getByTitle('Delete track'));
    const confirm = screen.getByRole('alertdialog', { name: 'Delete Track' });
    expect(within(confirm).getByText(text)).toBeTruthy();
    expect(document.activeElement?.textContent).toBe('Cancel');
    await user.click(within(confirm).getByRole('button', { name: 'Delete' }));
    await waitFor(() => expect(titles()).toEqual(['Song 1', 'Song 3']));
    expect(numbers()).toEqual(['1', '3']);
    expect(host.callsOf('delete_track').map((call) => call.args)).toStrictEqual([{ id: 't2' }]);
    expect(host.callsOf('get_tracks')).toHaveLength(1);
  });

  test('a failed delete is logged and keeps the list', async () => {
    const user = userEvent.setup();
    host.answer('get_tracks', four);
    host.rejectWith('delete_track', 'Database not initialized');
    showList();
    await screen.findByText('Song 4');
    await user.click(within(document.querySelector('[data-track-id=t1]') as HTMLElement).getByTitle('Delete track'));
    await user.click(screen.getByRole('button', { name: 'Delete' }));
    await waitFor(() => expect(consoleError).toHaveBeenCalledWith('Failed to delete track:', 'Database not initialized'));
    expect(titles()).toEqual(['Song 1', 'Song 2', 'Song 3', 'Song 4']);
  });
});

describe('reordering by dragging the handle', { timeout: 20_000 }, () => {
  const rowHeight = 40;

  withPointerEvents();
  // jsdom lays nothing out: each row gets the box of its place in the list.
  beforeEach(() => {
    vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (this: HTMLElement) {
      const row = this.closest('[data-track-id]');
      const place = row ? [...row.parentElement!.children].indexOf(row) : 0;
      const top = row ? place * rowHeight : 0;
      const height = row ? rowHeight : 4 * rowHeight;
      return { x: 0, y: top, top, left: 0, width: 400, height, bottom: top + height, right: 400, toJSON: () => ({}) };
    });
  });

  async function drag(trackId: string, moves: number[], whileHeld?: () => void) {
    const handle = within(document.querySelector(`[data-track-id=${trackId}]`) as HTMLElement).getByLabelText('Drag to reorder');
    const start = [...document.querySelectorAll('[data-track-id]')].findIndex((row) => row.getAttribute('data-track-id') === trackId) * rowHeight + 20;
    fireEvent.pointerDown(handle, { isPrimary: true, button: 0, clientX: 10, clientY: start });
    for (const dy of moves) {
      await act(async () => {
        fireEvent.pointerMove(document, { isPrimary: true, clientX: 10, clientY: start + dy });
      });
    }
    whileHeld?.();
    await act(async () => {
      fireEvent.pointerUp(document, { isPrimary: true, clientX: 10, clientY: start + (moves.at(-1) ?? 0) });
    });
  }

  test('dragging the last of four tracks onto the first renumbers all four and sends them in the new order', async () => {
    host.answer('get_tracks', four);
    host.answer('reorder_tracks', null);
    showList();
    await screen.findByText('Song 4');
    await drag('t4', [-10, -60, -120]);
    expect(titles()).toEqual(['Song 4', 'Song 1', 'Song 2', 'Song 3']);
    expect(numbers()).toEqual(['1', '2', '3', '4']);
    expect(host.callsOf('reorder_tracks').map((call) => call.args)).toStrictEqual([
      {
        items: [
          { id: 't4', order_index: 0, track_number: 1 },
          { id: 't1', order_index: 1, track_number: 2 },
          { id: 't2', order_index: 2, track_number: 3 },
          { id: 't3', order_index: 3, track_number: 4 },
        ],
      },
    ]);
  });

  test.each([
    ['moving less than 8 pixels is no drag: the row stays in place', [3, 7], ''],
    ['releasing the row where it started sends nothing', [30, 0], 'translate3d(0px, 0px, 0)'],
  ])('%s', async (_description, moves, heldTransform) => {
    host.answer('get_tracks', four);
    host.answer('reorder_tracks', null);
    showList();
    await screen.findByText('Song 4');
    const row = document.querySelector('[data-track-id=t2]') as HTMLElement;
    await drag('t2', moves, () => expect(row.style.transform).toBe(heldTransform));
    expect(titles()).toEqual(['Song 1', 'Song 2', 'Song 3', 'Song 4']);
    expect(host.callsOf('reorder_tracks')).toHaveLength(0);
  });

  test('a failed reorder loads the tracks again', async () => {
    host.answer('get_tracks', four);
    host.rejectWith('reorder_tracks', 'database is locked');
    showList();
    await screen.findByText('Song 4');
    await drag('t1', [20, 60, 80]);
    expect(host.callsOf('reorder_tracks')).toHaveLength(1);
    await waitFor(() => expect(host.callsOf('get_tracks')).toHaveLength(2));
    await waitFor(() => expect(titles()).toEqual(['Song 1', 'Song 2', 'Song 3', 'Song 4']));
  });
});
