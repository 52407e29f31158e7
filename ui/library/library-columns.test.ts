import { describe, expect, test } from 'vitest';
import { trackFixture } from '../testing/tracks';
import { textColumnShares, textColumns } from './library-columns';

const tracks = (count: number, fields: Parameters<typeof trackFixture>[0]) =>
  Array.from({ length: count }, (_, at) => trackFixture({ id: `t${at}`, ...fields }));

describe('the text columns share the room by their content', () => {
  const cases = [
    {
      what: 'long albums and genres beside short titles: album and genre are wider than the title',
      list: tracks(20, { title: 'Dawn', artist: 'Ana', project_name: 'Night', album: 'A Very Long Album Name Indeed', genre: 'Progressive Electronic' }),
      wider: [['album', 'title'], ['genre', 'title'], ['album', 'project_name']],
    },
    {
      what: 'long titles beside short albums: the title is the widest',
      list: tracks(20, { title: 'An Unusually Long Title For A Song', album: 'EP', genre: 'Pop' }),
      wider: [['title', 'album'], ['title', 'genre'], ['title', 'artist']],
    },
    {
      what: 'one very long title among many short ones does not take the room of the rest',
      list: [
        ...tracks(19, { title: 'Dawn', album: 'Collected Recordings Vol. 1' }),
        trackFixture({ id: 'long', title: 'x'.repeat(400), album: 'Collected Recordings Vol. 1' }),
      ],
      wider: [['album', 'title']],
    },
  ] as const;

  test.each(cases)('$what', ({ list, wider }) => {
    const shares = textColumnShares(list);
    for (const [more, less] of wider) expect(shares[more], `${more} over ${less}`).toBeGreaterThan(shares[less]);
  });

  test.each([
    { what: 'no tracks', list: [] },
    { what: 'only titles', list: tracks(5, { title: 'A title of some length', artist: null, album: null, genre: null }) },
    { what: 'one huge column', list: tracks(5, { title: 'x'.repeat(300), artist: 'a', project_name: 'b', album: 'c', genre: 'd' }) },
  ])('$what: the shares add up to 100 and none falls under 8 per cent', ({ list }) => {
    const shares = textColumnShares(list);
    expect(Object.keys(shares)).toEqual([...textColumns]);
    expect(Object.values(shares).reduce((sum, share) => sum + share, 0)).toBeCloseTo(100, 6);
    for (const share of Object.values(shares)) expect(share).toBeGreaterThanOrEqual(8);
  });
});
