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
export const fixedColumnWidths = { play: 44, dot: 24, year: 48, bpm: 44, key: 44, duration: 72, remove: 40 } as const;

// Below this the text columns would be too narrow to read; the table then scrolls sideways.
export const textColumnsMinWidth = 400;

// A length past which a longer text gains no more room, and the least share a column keeps.
const longest = 48;
const leastShare = 8;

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

// Each text column's share of the room the fixed columns leave, in per cent, summing to 100:
// the least share each, and the rest by content, counting at least the header's length.
export function textColumnShares(tracks: readonly Track[]): Record<TextColumn, number> {
  const weights = textColumns.map((column) => Math.max(typicalLength(tracks, column), headers[column].length + 3));
  const total = weights.reduce((sum, weight) => sum + weight, 0);
  const spare = 100 - leastShare * textColumns.length;
  return Object.fromEntries(
    textColumns.map((column, at) => [column, leastShare + (spare * weights[at]!) / total]),
  ) as Record<TextColumn, number>;
}
