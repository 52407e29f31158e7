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

// Every track's searched fields, lower-cased, in one text: each track's part is its fields, each
// after a line break, and `starts` holds where each part begins (one more entry: the end). A search
// is then one scan of the text instead of a test of each track, and a hundred thousand tracks make
// one string, not a hundred thousand.
export interface SearchIndex {
  text: string;
  starts: Int32Array;
}

function searchPartOf(track: Track): string {
  let part = '';
  for (const field of searchedFields) part += `\n${track[field] ?? ''}`;
  // Lower-cased alone: a letter may lower-case to two, so each part's length is its own.
  return part.toLowerCase();
}

// Builds a list's index a slice at a time, so a long list need not hold the page up in one piece.
export class SearchIndexBuilder {
  private readonly parts: string[] = [];
  private readonly starts: Int32Array;
  private built: SearchIndex | null = null;
  private length = 0;

  constructor(private readonly tracks: readonly Track[]) {
    this.starts = new Int32Array(tracks.length + 1);
  }

  // Adds the next `count` tracks' parts; true once every track has its part.
  step(count: number): boolean {
    if (this.built) return true;
    const end = Math.min(this.tracks.length, this.parts.length + count);
    for (let at = this.parts.length; at < end; at += 1) {
      const part = searchPartOf(this.tracks[at]!);
      this.starts[at] = this.length;
      this.length += part.length;
      this.parts.push(part);
    }
    return this.parts.length === this.tracks.length;
  }

  // The whole index, built now as far as it is not yet.
  index(): SearchIndex {
    if (!this.built) {
      this.step(Infinity);
      this.starts[this.tracks.length] = this.length;
      this.built = { text: this.parts.join(''), starts: this.starts };
      this.parts.length = 0;
    }
    return this.built;
  }

  // One search over the built index while the page is idle, so a visit's first keystroke does not
  // pay for the engine's first pass over a text it has not read yet.
  warm(): void {
    searchHits(this.index(), 'e');
  }
}

export const searchIndexOf = (tracks: readonly Track[]) => new SearchIndexBuilder(tracks).index();

// Which tracks hold the lower-cased needle inside one of their fields, or across fields with its
// line breaks where the fields meet (never across two tracks, nor before the first field).
function searchHits({ text, starts }: SearchIndex, needle: string): Uint8Array {
  const hits = new Uint8Array(starts.length - 1);
  let track = 0;
  for (let found = text.indexOf(needle); found >= 0; ) {
    while (starts[track + 1]! <= found) track += 1;
    if (found > starts[track]! && found + needle.length <= starts[track + 1]!) {
      hits[track] = 1;
      found = text.indexOf(needle, starts[track + 1]!);
    } else {
      found = text.indexOf(needle, found + 1);
    }
  }
  return hits;
}

function passes(track: Track, filters: LibraryFilters): boolean {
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
  // Most tracks share their genre text with others: each text is split once.
  const genreTexts = new Set<string | null>();
  for (const track of tracks) {
    if (track.artist) artists.add(track.artist);
    if (!genreTexts.has(track.genre)) {
      genreTexts.add(track.genre);
      for (const genre of genresOf(track)) if (genre) genres.add(genre);
    }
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

// The tracks' places in the list in the order the sort puts them; rows that compare equal keep the
// order they came in. A list already in that order (the reply comes by project name) is not sorted.
export function sortOrder(tracks: readonly Track[], { key, ascending }: LibrarySort): number[] {
  const direction = ascending ? 1 : -1;
  const compare = (a: number, b: number) => direction * compareValues(tracks[a]![key] ?? '', tracks[b]![key] ?? '') || a - b;
  const order = Array.from(tracks, (_, at) => at);
  for (let at = 1; at < order.length; at += 1) {
    if (compare(at - 1, at) > 0) return order.sort(compare);
  }
  return order;
}

export const inOrder = (tracks: readonly Track[], order: readonly number[]): Track[] => order.map((at) => tracks[at]!);

export function sortTracks(tracks: readonly Track[], sort: LibrarySort): Track[] {
  return inOrder(tracks, sortOrder(tracks, sort));
}

// The tracks that pass the filters, in the given order of their places. The view keeps the order
// and the index of its list, so a keystroke neither sorts nor lower-cases the library again.
export function shownTracks(
  tracks: readonly Track[],
  order: readonly number[],
  filters: LibraryFilters,
  index: () => SearchIndex,
): Track[] {
  const needle = filters.search.toLowerCase();
  const hits = needle ? searchHits(index(), needle) : null;
  const shown: Track[] = [];
  // Counted, not iterated: the engine runs this loop over a hundred thousand places faster.
  for (let place = 0; place < order.length; place += 1) {
    const at = order[place]!;
    const track = tracks[at]!;
    if ((!hits || hits[at]) && passes(track, filters)) shown.push(track);
  }
  return shown;
}

export function filterTracks(tracks: readonly Track[], filters: LibraryFilters): Track[] {
  return shownTracks(tracks, Array.from(tracks, (_, at) => at), filters, () => searchIndexOf(tracks));
}
