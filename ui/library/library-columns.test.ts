import { describe, expect, test } from 'vitest';
import { trackFixture } from '../testing/tracks';
import { textColumnShares, textColumns, typicalLengths } from './library-columns';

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
    const shares = textColumnShares(typicalLengths(list), 900);
    for (const [more, less] of wider) expect(shares[more], `${more} over ${less}`).toBeGreaterThan(shares[less]);
  });

  test.each([
    { what: 'no tracks', list: [] },
    { what: 'only titles', list: tracks(5, { title: 'A title of some length', artist: null, album: null, genre: null }) },
    { what: 'one huge column', list: tracks(5, { title: 'x'.repeat(300), artist: 'a', project_name: 'b', album: 'c', genre: 'd' }) },
  ])('$what: the shares add up to 100 at any room and each keeps room for its header', ({ list }) => {
    for (const room of [400, 440, 1000]) {
      const shares = textColumnShares(typicalLengths(list), room);
      expect(Object.keys(shares)).toEqual([...textColumns]);
      expect(Object.values(shares).reduce((sum, share) => sum + share, 0)).toBeCloseTo(100, 6);
      // "Project" and its sort arrow.
      for (const share of Object.values(shares)) expect((share * room) / 100).toBeGreaterThanOrEqual(60);
    }
  });

  test('with room to spare, typical texts are given their whole length before any column grows further', () => {
    const list = tracks(4, { title: 'Dawn', artist: null, project_name: 'Long Tracks', album: 'A Very Long Album Name Indeed', genre: 'Progressive Electronic' });
    const room = 710;
    const shares = textColumnShares(typicalLengths(list), room);
    expect((shares.album * room) / 100).toBeGreaterThanOrEqual(16 + 7 * 'A Very Long Album Name Indeed'.length);
    expect((shares.genre * room) / 100).toBeGreaterThanOrEqual(16 + 7 * 'Progressive Electronic'.length);
  });

  // At a 1024-pixel window the texts get about 440 pixels. A character takes up to 7 of them
  // and a cell 16 for its padding.
  test('short values keep their room beside long ones at the narrow window', () => {
    const list = [
      ...tracks(3, { title: 'x'.repeat(100), artist: null, project_name: 'y'.repeat(100), album: 'Winter Songs', genre: 'Ambient' }),
      trackFixture({ id: 'short', title: 'Dawn', project_name: 'Winter Songs', album: 'Winter Songs', genre: 'Ambient' }),
    ];
    const room = 440;
    const pixels = textColumnShares(typicalLengths(list), room);
    const width = (column: keyof typeof pixels) => (pixels[column] * room) / 100;
    expect(width('album')).toBeGreaterThanOrEqual(16 + 7 * 'Winter Songs'.length);
    expect(width('genre')).toBeGreaterThanOrEqual(16 + 7 * 'Ambient'.length);
    // The long columns are cut anyway, but keep their header and its sort arrow.
    expect(width('project_name')).toBeGreaterThanOrEqual(16 + 7 * 'Project ↑'.length);
    expect(width('title')).toBeGreaterThanOrEqual(16 + 7 * 'Title ↑'.length);
  });
});
