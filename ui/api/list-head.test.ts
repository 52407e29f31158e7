import { describe, expect, test } from 'vitest';
import { ListHead } from './list-head';

// Entries whose texts hold what ends an entry or a list, escaped quotes and backslashes, and nesting.
const entries = [
  { id: 'a', name: 'comma, bracket ] and brace }' },
  { id: 'b', name: 'quote \\" inside', notes: 'ends in a backslash \\' },
  { id: 'c', tags: [1, [2, 3], { deep: '[{' }], empty: {} },
  'a text entry, with a comma',
  42,
  null,
  { id: 'g', name: 'Ünïcode 東京 🎵' },
];
const envelope = `{"ok":${JSON.stringify(entries)}}`;

describe('the head of a list reply', () => {
  test('is the first entries however the text arrives, read on from where it stopped', () => {
    for (let count = 0; count <= entries.length + 1; count += 1) {
      for (let cut = 0; cut <= envelope.length; cut += 1) {
        const head = new ListHead(count);
        const early = head.read(envelope.slice(0, cut));
        // An answer given early is already the right one; none stays the same at the whole text.
        const found = early ?? head.read(envelope);
        expect(found === null ? null : JSON.parse(found), `count ${count}, cut at ${cut}`).toEqual(entries.slice(0, count));
      }
    }
  });

  test.each([
    ['an error', '{"error":"Query returned no rows"}'],
    ['a record', '{"ok":{"id":"p1"}}'],
    ['an empty list', '{"ok":[]}'],
  ])('of %s leaves the reply to be read whole, or is the empty list', (_label, text) => {
    expect(new ListHead(5).read(text)).toBe(text === '{"ok":[]}' ? '[]' : null);
  });
});
