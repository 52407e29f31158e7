// Which library tracks pass the search and the filters, and in what order they show.

import type { Track } from '../api/types';

export type DurationChoice = 'any' | 'under1' | 'under3' | 'under5' | 'over5' | 'over10';

export const durationChoices: ReadonlyArray<{ value: DurationChoice; label: string }> = [
  { value: 'any', label: 'Any duration' },
  { value: 'under1', label: 'Under 1 min' },
  { value: 'under3', label: 'Under 3 min' },
  { value: 'under5', label: 'Under 5 min' },
  { value: 'over5', label: 'Over 5 min' },
  { value: 'over10', label: 'Over 10 min' },
];

const durationTests: Record<DurationChoice, (seconds: number) => boolean> = {
  any: () => true,
  under1: (seconds) => seconds < 60,
  under3: (seconds) => seconds < 180,
  under5: (seconds) => seconds < 300,
  over5: (seconds) => seconds >= 300,
  over10: (seconds) => seconds >= 600,
};

// The empty text means no filter.
export interface LibraryFilters {
  search: string;
  artist: string;
  genre: string;
  year: string;
  duration: DurationChoice;
}

export const noFilters: LibraryFilters = { search: '', artist: '', genre: '', year: '', duration: 'any' };

export function filtersSet(filters: LibraryFilters): boolean {
  return (
    filters.search !== '' || filters.artist !== '' || filters.genre !== '' || filters.year !== '' || filters.duration !== 'any'
  );
}

export function genresOf(track: Track): string[] {
  return (track.genre ?? '').split(',').map((genre) => genre.trim());
}

const searchedFields = ['title', 'project_name', 'artist', 'album', 'genre', 'key'] as const;

function passesDuration(track: Track, choice: DurationChoice): boolean {
  if (choice === 'any') return true;
  const seconds = track.duration_seconds;
  return seconds != null && seconds !== 0 && durationTests[choice](seconds);
}

// The searched fields lower-cased and joined by line breaks, which a search box's value never holds;
// kept per loaded track, so a keystroke does not lower-case the whole library again.
const searchTexts = new WeakMap<Track, string>();
function searchTextOf(track: Track): string {
  let text = searchTexts.get(track);
  if (text === undefined) {
    text = searchedFields.map((field) => (track[field] ?? '').toLowerCase()).join('\n');
    searchTexts.set(track, text);
  }
  return text;
}

function passes(track: Track, filters: LibraryFilters, needle: string): boolean {
  if (needle && !searchTextOf(track).includes(needle)) return false;
  if (filters.artist && track.artist !== filters.artist) return false;
  if (filters.genre && !genresOf(track).includes(filters.genre)) return false;
  if (filters.year && String(track.year) !== filters.year) return false;
  return passesDuration(track, filters.duration);
}

const byCharacterCodes = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);

// The entries of the four filter menus after their "All …" entry, from every loaded track.
export function filterChoices(tracks: readonly Track[]) {
  const artists = new Set<string>();
  const genres = new Set<string>();
  const years = new Set<number>();
  for (const track of tracks) {
    if (track.artist) artists.add(track.artist);
    for (const genre of genresOf(track)) if (genre) genres.add(genre);
    if (track.year) years.add(track.year);
  }
  return {
    artists: [...artists].sort(byCharacterCodes),
    genres: [...genres].sort(byCharacterCodes),
    years: [...years].sort((a, b) => b - a),
  };
}

export type SortKey =
  | 'title'
  | 'artist'
  | 'project_name'
  | 'album'
  | 'genre'
  | 'year'
  | 'bpm'
  | 'key'
  | 'duration_seconds';

export interface LibrarySort {
  key: SortKey;
  ascending: boolean;
}

// Numbers by size, texts by character codes; an absent value is the empty text, which counts as 0 against a number.
export function compareValues(a: string | number, b: string | number): number {
  if (typeof a === 'number' || typeof b === 'number') {
    return (typeof a === 'number' ? a : 0) - (typeof b === 'number' ? b : 0);
  }
  return byCharacterCodes(a, b);
}

// Rows that compare equal keep the order they came in.
export function sortTracks(tracks: readonly Track[], { key, ascending }: LibrarySort): Track[] {
  const direction = ascending ? 1 : -1;
  return [...tracks].sort((a, b) => direction * compareValues(a[key] ?? '', b[key] ?? ''));
}

// Keeps the order it is given: the view filters the list it sorted once, so a keystroke does not sort again.
export function filterTracks(tracks: readonly Track[], filters: LibraryFilters): Track[] {
  const needle = filters.search.toLowerCase();
  return tracks.filter((track) => passes(track, filters, needle));
}
