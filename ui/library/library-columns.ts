// How wide the library's columns are: fixed ones for short values and buttons, and the text
// columns sharing the rest by how long their content typically is.

import type { Track } from '../api/types';

export type TextColumn = 'title' | 'artist' | 'project_name' | 'album' | 'genre';

export const textColumns: readonly TextColumn[] = ['title', 'artist', 'project_name', 'album', 'genre'];

const headers: Record<TextColumn, string> = {
  title: 'Title',
  artist: 'Artist',
  project_name: 'Project',
  album: 'Album',
  genre: 'Genre',
};

// Pixels, for the play button, the dot, year, BPM, key, duration and the delete button.
export const fixedColumnWidths = { play: 44, dot: 24, year: 48, bpm: 44, key: 56, duration: 72, remove: 40 } as const;

// Below this the text columns would be too narrow to read; the table then scrolls sideways.
export const textColumnsMinWidth = 400;

// A length past which a longer text gains no more room.
const longest = 48;
// Up to this many characters a column's typical text is kept whole before any column grows
// past it; longer texts are cut and show whole on hover.
const shortLength = 14;
// About what a character of the table's text takes, and a cell's side padding, in pixels.
const characterWidth = 7;
const cellPadding = 16;
// A header's room beyond its text: the sort arrow beside it.
const arrowLength = 3;

// The length that nine in ten texts of the column stay within, counted in one pass
// (a track list may hold a hundred thousand rows).
function typicalLength(tracks: readonly Track[], column: TextColumn): number {
  const counts = new Array<number>(longest + 1).fill(0);
  let present = 0;
  for (const track of tracks) {
    const text = track[column];
    if (!text) continue;
    counts[Math.min(text.length, longest)]! += 1;
    present += 1;
  }
  if (present === 0) return 0;
  let seen = 0;
  for (let length = 0; length <= longest; length += 1) {
    seen += counts[length]!;
    if (seen >= present * 0.9) return length;
  }
  return longest;
}

export type TypicalLengths = Record<TextColumn, number>;

// Each text column's typical length, read once per track list.
export function typicalLengths(tracks: readonly Track[]): TypicalLengths {
  return Object.fromEntries(textColumns.map((column) => [column, typicalLength(tracks, column)])) as TypicalLengths;
}

// Each text column's share of `room`, the pixels the fixed columns leave, in per cent, summing
// to 100. First each column gets what its header and its typical text up to a short length need,
// so short values stay whole. When that does not fit, the columns of longer texts, cut anyway,
// give up their room first, down to their header's; then all alike.
export function textColumnShares(typical: TypicalLengths, room: number): Record<TextColumn, number> {
  const least = (column: TextColumn) => headers[column].length + arrowLength;
  const pixels = (length: number) => cellPadding + characterWidth * length;
  const wanted = textColumns.map((column) => pixels(Math.max(Math.min(typical[column], shortLength), least(column))));
  const giving = textColumns.map((column, at) => (typical[column] > shortLength ? wanted[at]! - pixels(least(column)) : 0));
  const over = sum(wanted) - room;
  const given = sum(giving);
  const part = over > 0 && given > 0 ? Math.min(over / given, 1) : 0;
  const needs = wanted.map((need, at) => need - giving[at]! * part);
  // Then each gets its typical text whole, as far as the room goes; what is left goes by content.
  const wants = textColumns.map((column, at) => Math.max(pixels(Math.max(typical[column], least(column))) - needs[at]!, 0));
  const weights = textColumns.map((column) => Math.max(typical[column], least(column)));
  const spare = Math.max(room - sum(needs), 0);
  const toWants = Math.min(spare, sum(wants));
  const left = spare - toWants;
  const widths = needs.map(
    (need, at) => need + (toWants > 0 ? (toWants * wants[at]!) / sum(wants) : 0) + (left * weights[at]!) / sum(weights),
  );
  const total = sum(widths);
  return Object.fromEntries(textColumns.map((column, at) => [column, (100 * widths[at]!) / total])) as Record<
    TextColumn,
    number
  >;
}

const sum = (values: readonly number[]) => values.reduce((total, value) => total + value, 0);
