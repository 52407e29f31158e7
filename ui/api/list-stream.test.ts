import { describe, expect, test } from 'vitest';
import { ListStream } from './list-stream';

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

const streamed = (pieces: string[]) => {
  const list = new ListStream();
  for (const piece of pieces) list.feed(piece);
  return list.finish();
};

describe('a list reply parsed as it arrives', () => {
  test.each([
    ['a list', `{"ok":${JSON.stringify(entries)}}`],
    ['a list of one', '{"ok":[{"id":"only"}]}'],
    ['an empty list', '{"ok":[]}'],
  ])('is %s however its text is cut into three pieces', (_label, envelope) => {
    const expected = JSON.parse(envelope).ok;
    for (let first = 0; first <= envelope.length; first += 1) {
      for (let second = first; second <= envelope.length; second += 7) {
        const pieces = [envelope.slice(0, first), envelope.slice(first, second), envelope.slice(second)];
        expect(streamed(pieces), `cut at ${first} and ${second}`).toEqual(expected);
      }
    }
  });

  test.each([
    ['an error', '{"error":"Query returned no rows"}'],
    ['a record', '{"ok":{"id":"p1"}}'],
    ['a trailing comma', '{"ok":[1,2,]}'],
    ['an entry that is not JSON', '{"ok":[1,nope,3]}'],
    ['more after the list', '{"ok":[1,2],"more":3}'],
    ['a text cut short', '{"ok":[1,2'],
    ['no end to the envelope', '{"ok":[1,2]'],
  ])('leaves %s to be read whole', (_label, text) => {
    for (let cut = 0; cut <= text.length; cut += 1) {
      expect(streamed([text.slice(0, cut), text.slice(cut)]), `cut at ${cut}`).toBeNull();
    }
  });
});
