import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import type { Track } from '../api/types';
import { FakeAudio } from '../testing/fake-audio';
import * as host from '../testing/fake-host';
import { answerAudioServer, renderWithPlayer } from '../testing/player-harness';
import { trackFixture } from '../testing/tracks';
import { waveformCacheKey } from '../player/waveform';
import { filterChoices, filterTracks, noFilters, sortTracks, type LibraryFilters, type LibrarySort } from './library-filter';
import { LibraryView } from './library-view';

vi.mock('../api/host', () => import('../testing/fake-host'));

// In the order get_all_tracks answers: by project name, then position.
const library: Track[] = [
  trackFixture({ id: 'a1', title: 'Dawn', artist: 'beta', project_name: 'Alpha EP', genre: 'Rock, Indie', year: 2020, bpm: 120, key: 'F#m', duration_seconds: 45 }),
  trackFixture({ id: 'a2', title: 'Noon', artist: 'Alpha', project_name: 'Alpha EP', genre: 'rock', year: null, bpm: null, duration_seconds: 250 }),
  trackFixture({ id: 'b1', title: 'Dusk', artist: 'Zed', project_name: 'Beta LP', genre: 'Jazz', year: 2018, bpm: 90, duration_seconds: 700 }),
  trackFixture({ id: 'b2', title: 'night', artist: null, project_name: 'Beta LP', album: 'Night Works', genre: null, year: 2020, duration_seconds: null, master_file_path: null, master_filename: null }),
];

describe('filtering and sorting', () => {
  const byProject: LibrarySort = { key: 'project_name', ascending: true };
  const ids = (filters: Partial<LibraryFilters>, sort = byProject) =>
    filterTracks(sortTracks(library, sort), { ...noFilters, ...filters }).map((track) => track.id);

  test.each([
    { what: 'nothing set keeps every track in reply order', filters: {}, shown: ['a1', 'a2', 'b1', 'b2'] },
    { what: 'search ignores case, across title, project, artist, album, genre and key', filters: { search: 'ROCK' }, shown: ['a1', 'a2'] },
    { what: 'search finds the album', filters: { search: 'works' }, shown: ['b2'] },
    { what: 'search finds the key', filters: { search: 'f#' }, shown: ['a1'] },
    { what: 'search does not look at the year', filters: { search: '2020' }, shown: [] },
    { what: 'search is not trimmed', filters: { search: 'dawn ' }, shown: [] },
    { what: 'search does not run from one field into the next', filters: { search: 'nalpha' }, shown: [] },
    // A search box holds no line break; these hold the rules for a text that would.
    { what: 'a text with a line break may span two fields of one track', filters: { search: 'dawn\nalpha ep' }, shown: ['a1'] },
    { what: 'nor does it run from one track into the next', filters: { search: 'f#m\nnoon' }, shown: [] },
    { what: 'nor begin before the first field', filters: { search: '\ndawn' }, shown: [] },
    { what: 'artist matches exactly', filters: { artist: 'Alpha' }, shown: ['a2'] },
    { what: 'genre matches one of the comma-separated genres', filters: { genre: 'Indie' }, shown: ['a1'] },
    { what: 'genre matches exactly after trimming', filters: { genre: 'Rock' }, shown: ['a1'] },
    { what: 'year', filters: { year: '2020' }, shown: ['a1', 'b2'] },
    { what: 'under 1 min hides tracks without a duration', filters: { duration: 'under1' }, shown: ['a1'] },
    { what: 'under 5 min', filters: { duration: 'under5' }, shown: ['a1', 'a2'] },
    { what: 'over 5 min', filters: { duration: 'over5' }, shown: ['b1'] },
    { what: 'over 10 min', filters: { duration: 'over10' }, shown: ['b1'] },
    { what: 'all tests together', filters: { search: 'd', year: '2020', duration: 'under3' }, shown: ['a1'] },
  ] as const)('$what', ({ filters, shown }) => {
    expect(ids(filters)).toEqual(shown);
  });

  test.each([
    { sort: { key: 'year', ascending: true }, shown: ['a2', 'b1', 'a1', 'b2'] },
    { sort: { key: 'year', ascending: false }, shown: ['a1', 'b2', 'b1', 'a2'] },
    { sort: { key: 'title', ascending: true }, shown: ['a1', 'b1', 'a2', 'b2'] },
    { sort: { key: 'artist', ascending: true }, shown: ['b2', 'a2', 'b1', 'a1'] },
    { sort: { key: 'duration_seconds', ascending: true }, shown: ['b2', 'a1', 'a2', 'b1'] },
    { sort: { key: 'project_name', ascending: false }, shown: ['b1', 'b2', 'a1', 'a2'] },
  ] as const)('sorting by $sort.key, ascending $sort.ascending', ({ sort, shown }) => {
    expect(ids({}, sort)).toEqual(shown);
  });

  test('a letter that lower-cases to two keeps the next tracks found as themselves', () => {
    const tracks = [
      // Forty letters that each lower-case to two: the next parts begin forty places later than before.
      trackFixture({ id: 'x1', title: `${'İ'.repeat(40)}STANBUL`, artist: null, project_name: 'P', genre: null, key: null }),
      trackFixture({ id: 'x2', title: 'Dusk', artist: null, project_name: 'P', genre: null, key: null }),
      trackFixture({ id: 'x3', title: 'Dawn', artist: null, project_name: 'P', genre: null, key: null }),
    ];
    const found = (search: string) => filterTracks(tracks, { ...noFilters, search }).map((track) => track.id);
    expect(found('dusk')).toEqual(['x2']);
    expect(found('p')).toEqual(['x1', 'x2', 'x3']);
    expect(found('i̇stanbul')).toEqual(['x1']);
  });

  test('a list in order but for its last two tracks is sorted', () => {
    const tracks = ['a', 'b', 'c', 'e', 'd'].map((title) => trackFixture({ id: title, title }));
    expect(sortTracks(tracks, { key: 'title', ascending: true }).map((track) => track.id)).toEqual(['a', 'b', 'c', 'd', 'e']);
    expect(sortTracks(tracks.slice(0, 4), { key: 'title', ascending: true })).toEqual(tracks.slice(0, 4));
  });

  test('menu entries: artists and genres by character codes, years highest first', () => {
    expect(filterChoices(library)).toEqual({
      artists: ['Alpha', 'Zed', 'beta'],
      genres: ['Indie', 'Jazz', 'Rock', 'rock'],
      years: [2020, 2018],
    });
  });
});

describe('the library view', { timeout: 30_000 }, () => {
  beforeEach(() => {
    host.resetHost();
    FakeAudio.reset();
    vi.stubGlobal('Audio', FakeAudio);
    answerAudioServer();
    // jsdom lays nothing out; the table's scroll box gets room for twenty rows.
    vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockReturnValue(800);
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
    localStorage.clear();
  });

  const rowTitles = () => screen.queryAllByTestId('library-row').map((row) => row.children[2]!.textContent);
  const rowOf = (title: string) => screen.getByText(title).closest('tr')!;

  async function openLibrary(tracks: Track[] | Promise<never> = library) {
    if (Array.isArray(tracks)) host.answer('get_all_tracks', tracks);
    else host.answerWith('get_all_tracks', () => tracks);
    const view = renderWithPlayer(<LibraryView />);
    expect(screen.getByText('Loading…')).not.toBeNull();
    await screen.findByTestId('library-view');
    return view;
  }

  test('loads every track once and shows the rows, the count and the cells', async () => {
    await openLibrary();
    expect(host.callsOf('get_all_tracks')).toStrictEqual([{ cmd: 'get_all_tracks', args: {} }]);
    expect(screen.getByText('4 of 4 tracks')).not.toBeNull();
    expect(rowTitles()).toEqual(['Dawn', 'Noon', 'Dusk', 'night']);
    const cells = [...rowOf('night').children].map((cell) => cell.textContent);
    expect(cells.slice(2)).toEqual(['night', '—', 'Beta LP', 'Night Works', '—', '2020', '—', '—', '—', '']);
    expect(rowOf('Dawn').children[10]!.textContent).toBe('0:45');
    expect(within(rowOf('Dawn')).getByTitle('Rock, Indie')).not.toBeNull();
  });

  test('a failed load shows "No tracks yet."', async () => {
    await openLibrary(Promise.reject('Database not initialized'));
    expect(screen.getByText('No tracks yet.')).not.toBeNull();
    expect(screen.getByText('0 of 0 tracks')).not.toBeNull();
  });

  test('search narrows the rows, its cross and Clear empty it, and the sort stays', async () => {
    await openLibrary();
    await userEvent.click(screen.getByText('Year', { selector: 'th button span' }));
    expect(rowTitles()).toEqual(['Noon', 'Dusk', 'Dawn', 'night']);
    expect(screen.getByLabelText('ascending')).not.toBeNull();
    await userEvent.click(screen.getByText('Year', { selector: 'th button span' }));
    expect(screen.getByLabelText('descending')).not.toBeNull();

    fireEvent.change(screen.getByPlaceholderText('Search…'), { target: { value: 'zzz' } });
    expect(screen.getByText('No tracks match your filters.')).not.toBeNull();
    expect(screen.getByText('0 of 4 tracks')).not.toBeNull();
    await userEvent.click(screen.getByLabelText('Clear search'));
    expect(screen.queryByText('Clear')).toBeNull();

    fireEvent.change(screen.getByPlaceholderText('Search…'), { target: { value: 'D' } });
    expect(rowTitles()).toEqual(['Dawn', 'Dusk']);
    await userEvent.click(screen.getByText('Clear'));
    expect((screen.getByPlaceholderText('Search…') as HTMLInputElement).value).toBe('');
    expect(rowTitles()).toEqual(['Dawn', 'night', 'Dusk', 'Noon']);
  });

  test('a search typed at once on a long list, before its index is built in the background, finds the last track', async () => {
    const many = Array.from({ length: 12000 }, (_, at) => trackFixture({ id: `t${at}`, title: `Song ${at}`, project_name: 'P' }));
    await openLibrary(many);
    fireEvent.change(screen.getByPlaceholderText('Search…'), { target: { value: 'song 11999' } });
    expect(screen.getByText('1 of 12000 tracks')).not.toBeNull();
    expect(rowTitles()).toEqual(['Song 11999']);
    // Once the background has built it, the index answers the same.
    await new Promise((built) => setTimeout(built, 200));
    fireEvent.change(screen.getByPlaceholderText('Search…'), { target: { value: 'song 1199' } });
    expect(rowTitles()).toEqual(['Song 1199', ...Array.from({ length: 10 }, (_, at) => `Song ${11990 + at}`)]);
  });

  test('a filter menu lists its entries and filters by the chosen one', async () => {
    await openLibrary();
    fireEvent.keyDown(screen.getByLabelText('Genre'), { key: 'ArrowDown' });
    const options = await screen.findAllByRole('option');
    expect(options.map((option) => option.textContent)).toEqual(['All genres', 'Indie', 'Jazz', 'Rock', 'rock']);
    fireEvent.click(options[1]!);
    await waitFor(() => expect(rowTitles()).toEqual(['Dawn']));
    expect(screen.getByText('1 of 4 tracks')).not.toBeNull();
    expect(screen.getByLabelText('Genre').textContent).toBe('Indie');
    await userEvent.click(screen.getByText('Clear'));
    expect(rowTitles()).toHaveLength(4);
    expect(screen.getByLabelText('Genre').textContent).toBe('All genres');
  });

  test('the duration menu filters by its entry, and its first entry shows every duration again', async () => {
    await openLibrary();
    const choose = async (entry: string) => {
      fireEvent.keyDown(screen.getByLabelText('Duration'), { key: 'ArrowDown' });
      fireEvent.click((await screen.findAllByRole('option')).find((option) => option.textContent === entry)!);
      await waitFor(() => expect(screen.getByLabelText('Duration').textContent).toBe(entry));
    };
    await choose('Under 1 min');
    expect(rowTitles()).toEqual(['Dawn']);
    await choose('Any duration');
    expect(rowTitles()).toEqual(['Dawn', 'Noon', 'Dusk', 'night']);
    expect(screen.queryByText('Clear')).toBeNull();
  });

  test('play, pause and cue go through the player; the dot tells what can play', async () => {
    const { player } = await openLibrary([
      ...library,
      trackFixture({ id: 'w', title: 'Windows Media', master_file_path: '/m/w.wma', master_filename: 'w.wma' }),
    ]);
    expect(within(rowOf('Dawn')).getByTitle('Playable')).not.toBeNull();
    expect(within(rowOf('night')).getByTitle('No master file')).not.toBeNull();
    expect((within(rowOf('night')).getByTitle('Play') as HTMLButtonElement).disabled).toBe(true);
    const unsupported = within(rowOf('Windows Media')).getAllByTitle('Unsupported format');
    expect(unsupported.map((element) => element.tagName)).toEqual(['BUTTON', 'SPAN']);
    expect((unsupported[0] as HTMLButtonElement).disabled).toBe(true);

    await userEvent.click(within(rowOf('Dawn')).getByTitle('Play'));
    await waitFor(() => expect(FakeAudio.player.loads).toBe(1));
    await act(async () => FakeAudio.player.fire('canplay'));
    expect(player()).toMatchObject({ track: { id: 'a1' }, playing: true });
    expect(rowOf('Dawn').className).toContain('bg-primary/5');
    await userEvent.click(within(rowOf('Dawn')).getByTitle('Pause'));
    expect(player().playing).toBe(false);

    // A click on the current row's cells does nothing; on another row it cues that track.
    await userEvent.click(screen.getByText('Dawn'));
    expect(FakeAudio.player.loads).toBe(1);
    await userEvent.click(screen.getByText('Dusk'));
    await waitFor(() => expect(player()).toMatchObject({ track: { id: 'b1' }, playing: false }));
    expect(FakeAudio.player.playCalls).toBe(1);
  });

  test('the delete confirmation says that the master file goes too, and a confirmed delete drops the row and its waveform', async () => {
    localStorage.setItem(waveformCacheKey(library[0]!.master_file_path!), '[0.5]');
    host.answer('delete_track', null);
    await openLibrary();
    await userEvent.click(within(rowOf('Dawn')).getByTitle('Delete track'));
    const dialog = await screen.findByRole('alertdialog');
    expect(within(dialog).getByText('Delete Track')).not.toBeNull();
    expect(within(dialog).getByText(/^Delete/, { selector: 'p' }).textContent).toBe(
      'Delete Dawn? Its master audio file a1.wav is deleted from disk too. This cannot be undone.',
    );
    await userEvent.click(within(dialog).getByText('Delete'));
    await waitFor(() => expect(screen.queryByRole('alertdialog')).toBeNull());
    expect(host.callsOf('delete_track')).toStrictEqual([{ cmd: 'delete_track', args: { id: 'a1' } }]);
    expect(rowTitles()).toEqual(['Noon', 'Dusk', 'night']);
    expect(localStorage.length).toBe(0);

    await userEvent.click(within(rowOf('night')).getByTitle('Delete track'));
    expect((await screen.findByRole('alertdialog')).textContent).toContain('Delete night? This cannot be undone.');
    await userEvent.click(screen.getByText('Cancel'));
    expect(host.callsOf('delete_track')).toHaveLength(1);
  });

  test('a failed delete keeps the row and closes the confirmation', async () => {
    host.rejectWith('delete_track', 'Query returned no rows');
    await openLibrary();
    await userEvent.click(within(rowOf('Noon')).getByTitle('Delete track'));
    await userEvent.click(within(await screen.findByRole('alertdialog')).getByText('Delete'));
    await waitFor(() => expect(screen.queryByRole('alertdialog')).toBeNull());
    expect(rowTitles()).toContain('Noon');
  });
});
