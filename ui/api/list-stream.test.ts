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

  test('has only whole entries so far, the first ones, wherever the text stops', () => {
    const envelope = `{"ok":${JSON.stringify(entries)}}`;
    for (let cut = 0; cut <= envelope.length; cut += 1) {
      const list = new ListStream();
      list.feed(envelope.slice(0, cut));
      const sofar = list.parsed;
      expect(sofar, `cut at ${cut}`).toEqual(entries.slice(0, sofar.length));
      // And no later: once the comma after the next entry has come, that entry counts too.
      const commaAfterNext = '{"ok":'.length + JSON.stringify(entries.slice(0, sofar.length + 1)).length - 1;
      if (sofar.length < entries.length - 1) expect(cut, `cut at ${cut}`).toBeLessThanOrEqual(commaAfterNext);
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
    const whole = new ListStream();
    whole.feed(text);
    if (!text.startsWith('{"ok":[')) expect(whole.parsed).toEqual([]);
  });
});
