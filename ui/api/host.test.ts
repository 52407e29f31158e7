import { afterEach, describe, expect, test, vi } from 'vitest';
import { invoke, invokeFirst, listen } from './host';

type Post = (message: string) => Promise<unknown>;

function fakeBridge(reply: Post) {
  const posted: string[] = [];
  window.webkit = {
    messageHandlers: {
      ipc: {
        postMessage: (message: string) => {
          posted.push(message);
          return reply(message);
        },
      },
    },
  };
  return posted;
}

afterEach(() => {
  delete window.webkit;
  delete window.__nuboBridgeToken;
});

describe('invoke', () => {
  test.each([
    ['get_project', { id: 'p1' }, '{"cmd":"get_project","args":{"id":"p1"},"token":"t0k"}'],
    ['load_config', undefined, '{"cmd":"load_config","args":{},"token":"t0k"}'],
    [
      'plugin:menu|new',
      { items: [{ text: 'Quit', enabled: true }], id: null },
      '{"cmd":"plugin:menu|new","args":{"items":[{"text":"Quit","enabled":true}],"id":null},"token":"t0k"}',
    ],
  ])('posts %s as the exact JSON text with the page token', async (cmd, args, expected) => {
    window.__nuboBridgeToken = 't0k';
    const posted = fakeBridge(async () => '{"ok":null}');
    await invoke(cmd, args);
    expect(posted).toEqual([expected]);
  });

  test('posts no token when the host gave none', async () => {
    const posted = fakeBridge(async () => '{"ok":null}');
    await invoke('load_config');
    expect(posted).toEqual(['{"cmd":"load_config","args":{}}']);
  });

  test.each<[string, string, unknown]>([
    ['a record', '{"ok":{"id":"p1","tracks":[1,2]}}', { id: 'p1', tracks: [1, 2] }],
    ['null', '{"ok":null}', null],
    ['false', '{"ok":false}', false],
    ['zero', '{"ok":0}', 0],
    ['an empty text', '{"ok":""}', ''],
    ['a text of JSON', '{"ok":"[1,2]"}', '[1,2]'],
  ])('resolves the JSON text of a reply with %s', async (_label, reply, expected) => {
    fakeBridge(async () => reply);
    await expect(invoke('cmd')).resolves.toEqual(expected);
  });

  test('rejects with the plain error text of an error reply', async () => {
    fakeBridge(async () => '{"error":"Query returned no rows"}');
    // toBe on a string also fails for an Error carrying the same message.
    await expect(invoke('get_project', { id: 'x' })).rejects.toBe('Query returned no rows');
  });

  test.each<[string, Window['webkit']]>([
    ['no webkit object', undefined],
    ['no message handlers', {}],
    ['no ipc handler', { messageHandlers: {} }],
  ])('rejects with "host bridge unavailable" when there is %s', async (_label, webkit) => {
    if (webkit !== undefined) window.webkit = webkit;
    await expect(invoke('load_config')).rejects.toBe('host bridge unavailable');
  });

  test('rejects with the text of a failed post', async () => {
    fakeBridge(async () => {
      throw new Error('handler gone');
    });
    await expect(invoke('load_config')).rejects.toBe('handler gone');
  });

  test.each<[string, unknown]>([
    ['text that is not JSON', 'not json'],
    ['record with neither ok nor error', '{}'],
    ['JS value instead of its text', { ok: 1 }],
    ['nothing', undefined],
    ['array', '[1]'],
  ])('rejects a malformed reply (%s) with a text naming the command', async (_label, reply) => {
    fakeBridge(async () => reply);
    const failure = await invoke('get_jobs').then(
      () => null,
      (reason: unknown) => reason,
    );
    expect(typeof failure).toBe('string');
    expect(failure).toContain('get_jobs');
  });
});

describe('a large reply, fetched in parts from where the host kept it', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
  });

  const serve = (answer: (path: string) => Response | Promise<Response>) => {
    const asked: string[] = [];
    vi.stubGlobal('fetch', async (path: string) => {
      asked.push(path);
      return answer(path);
    });
    return asked;
  };

  // The envelope's bytes cut into parts, one of them inside a character.
  const partsOf = (text: string, cuts: number[]) => {
    const bytes = new TextEncoder().encode(text);
    const edges = [0, ...cuts, bytes.length];
    return edges.slice(1).map((end, i) => bytes.slice(edges[i], end));
  };

  test.each<[string, string, number[], unknown]>([
    ['a list in one part', '{"ok":[{"id":"t1"},{"id":"t2"}]}', [], { value: [{ id: 't1' }, { id: 't2' }] }],
    // 'Ü' and '東' are cut between their bytes.
    ['a list cut inside a character', '{"ok":[{"title":"Ünïcode 東京"}]}', [18, 28], { value: [{ title: 'Ünïcode 東京' }] }],
    ['an error', '{"error":"Failed to read tracks"}', [10], { reason: 'Failed to read tracks' }],
  ])('reads %s part by part, in order, as the envelope it holds', async (_label, body, cuts, expected) => {
    const parts = partsOf(body, cuts);
    fakeBridge(async () => `{"fetch":"/.reply/abc123","parts":${parts.length}}`);
    const asked = serve((path) => new Response(parts[Number(path.split('/').at(-1))]));
    const outcome = await invoke('get_all_tracks').then(
      (value) => ({ value }),
      (reason: unknown) => ({ reason }),
    );
    expect(outcome).toEqual(expected);
    expect(asked).toEqual(parts.map((_, i) => `/.reply/abc123/${i}`));
  });

  test('takes the first part from the envelope and fetches only the rest, one cut inside a character', async () => {
    const first = '{"ok":[{"title":"Ünïcode"},';
    const rest = partsOf('{"title":"東京"}]}', [12]);
    fakeBridge(async () => JSON.stringify({ fetch: '/.reply/in', parts: 1 + rest.length, first }));
    const asked = serve((path) => new Response(rest[Number(path.split('/').at(-1)) - 1]));
    await expect(invoke('get_all_tracks')).resolves.toEqual([{ title: 'Ünïcode' }, { title: '東京' }]);
    expect(asked).toEqual(['/.reply/in/1', '/.reply/in/2']);
  });

  test('asks for the next part only once the last one has arrived', async () => {
    fakeBridge(async () => '{"fetch":"/.reply/abc","parts":3}');
    let open = 0;
    let most = 0;
    serve(async (path) => {
      open += 1;
      most = Math.max(most, open);
      await new Promise((done) => setTimeout(done, 5));
      open -= 1;
      return new Response(['{"ok":', '[1,2', ']}'][Number(path.split('/').at(-1))]);
    });
    await expect(invoke('get_all_tracks')).resolves.toEqual([1, 2]);
    expect(most).toBe(1);
  });

  test.each<[string, () => Response | Promise<Response>, string]>([
    [
      'a reply the host let go',
      () => new Response('', { status: 404, statusText: 'Not Found' }),
      'was let go before it was read whole (it waited too long, or newer replies needed the room); try again',
    ],
    ['a refused fetch', () => new Response('', { status: 403, statusText: 'Forbidden' }), 'could not be read: 403 Forbidden'],
    ['a failed fetch', () => Promise.reject(new TypeError('Load failed')), 'could not be read: Load failed'],
    [
      'a body cut off',
      () => ({ ok: true, status: 200, arrayBuffer: () => Promise.reject(new TypeError('Network connection lost')) }) as unknown as Response,
      'could not be read: Network connection lost',
    ],
  ])('after %s half-way, rejects with a text naming the command and lets the reply go', async (_label, answer, text) => {
    fakeBridge(async () => '{"fetch":"/.reply/half","parts":3}');
    const asked = serve((path) => (path.endsWith('/0') ? new Response('{"ok":') : answer()));
    await expect(invoke('get_all_tracks')).rejects.toBe(`the reply to get_all_tracks ${text}`);
    await vi.waitFor(() => expect(asked).toEqual(['/.reply/half/0', '/.reply/half/1', '/.reply/half/release']));
  });

  test('a record that only looks like the hand-over is returned as it is', async () => {
    fakeBridge(async () => '{"ok":{"fetch":"/.reply/abc","parts":1}}');
    const asked = serve(() => new Response('{"ok":1}'));
    await expect(invoke('get_thing')).resolves.toEqual({ fetch: '/.reply/abc', parts: 1 });
    expect(asked).toEqual([]);
  });
});

describe('the first entries of a list', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
  });

  const records = Array.from({ length: 12 }, (_, at) => ({ id: `p${at}`, name: `Project, "${at}" ]}` }));
  const listText = `{"ok":${JSON.stringify(records)}}`;
  // The envelope cut into parts of `size` characters (all one byte here).
  const partsOf = (text: string, size: number) =>
    Array.from({ length: Math.ceil(text.length / size) }, (_, at) => text.slice(at * size, (at + 1) * size));
  const recordEnd = (count: number) => `{"ok":${JSON.stringify(records.slice(0, count))}`.length;

  test.each<[string, number, number, string[]]>([
    ['in the first part', 3, 2 * recordEnd(4), ['/0', '/release']],
    ['reaching into the third part', 5, recordEnd(2), ['/0', '/1', '/2', '/release']],
    ['of a list shorter than asked, read whole', 20, recordEnd(5), ['/0', '/1', '/2']],
  ])('are read only as far as they go when they lie %s, and the rest is let go', async (_label, count, size, expectedAsks) => {
    const parts = partsOf(listText, size);
    fakeBridge(async () => `{"fetch":"/.reply/k","parts":${parts.length}}`);
    const asked: string[] = [];
    vi.stubGlobal('fetch', async (path: string) => {
      asked.push(path.slice('/.reply/k'.length));
      return new Response(parts[Number(path.split('/').at(-1))] ?? '');
    });
    await expect(invokeFirst('get_projects', {}, count)).resolves.toEqual(records.slice(0, count));
    await vi.waitFor(() => expect(asked).toEqual(expectedAsks));
  });

  test.each<[string, number, number, string[]]>([
    ['in the first part', 3, 2 * recordEnd(4), ['/release']],
    ['reaching into the third part', 5, recordEnd(2), ['/1', '/2', '/release']],
  ])('with the first part in the envelope, are read without fetching it when they lie %s', async (_label, count, size, expectedAsks) => {
    const parts = partsOf(listText, size);
    fakeBridge(async () => JSON.stringify({ fetch: '/.reply/k', parts: parts.length, first: parts[0] }));
    const asked: string[] = [];
    vi.stubGlobal('fetch', async (path: string) => {
      asked.push(path.slice('/.reply/k'.length));
      return new Response(parts[Number(path.split('/').at(-1))] ?? '');
    });
    await expect(invokeFirst('get_projects', {}, count)).resolves.toEqual(records.slice(0, count));
    await vi.waitFor(() => expect(asked).toEqual(expectedAsks));
  });

  test.each<[string, string, unknown]>([
    ['a short list', '{"ok":[1,2,3,4,5,6]}', { value: [1, 2, 3, 4, 5] }],
    ['an error', '{"error":"Query returned no rows"}', { reason: 'Query returned no rows' }],
    ['a value that is no list', '{"ok":{"id":"p1"}}', { reason: 'invalid reply from host for get_projects: {"id":"p1"}' }],
  ])('of %s answered at once are cut, or fail as invoke fails', async (_label, reply, expected) => {
    fakeBridge(async () => reply);
    const outcome = await invokeFirst('get_projects', {}, 5).then(
      (value) => ({ value }),
      (reason: unknown) => ({ reason }),
    );
    expect(outcome).toEqual(expected);
  });

  test('of a kept error are read whole and fail with its text', async () => {
    const parts = partsOf('{"error":"Invalid column type Blob at index: 1, name: name"}', 20);
    fakeBridge(async () => `{"fetch":"/.reply/e","parts":${parts.length}}`);
    vi.stubGlobal('fetch', async (path: string) => new Response(parts[Number(path.split('/').at(-1))]));
    await expect(invokeFirst('get_projects', {}, 5)).rejects.toBe('Invalid column type Blob at index: 1, name: name');
  });
});

describe('listen', () => {
  const unlisteners: Array<() => void> = [];
  const track = (unlisten: () => void) => {
    unlisteners.push(unlisten);
    return unlisten;
  };

  afterEach(() => {
    unlisteners.splice(0).forEach((unlisten) => unlisten());
    vi.restoreAllMocks();
  });

  const emit = (name: string, payload: unknown) => window.__nuboEvent?.(name, payload);

  test('routes each event to every listener of that name only', () => {
    const jobA = vi.fn();
    const jobB = vi.fn();
    const progress = vi.fn();
    track(listen('job_updated', jobA));
    track(listen('job_updated', jobB));
    track(listen('export_progress', progress));

    emit('job_updated', { id: 'j1', status: 'done' });
    emit('backup:status', 'idle');

    expect(jobA).toHaveBeenCalledTimes(1);
    expect(jobA).toHaveBeenCalledWith({ id: 'j1', status: 'done' });
    expect(jobB).toHaveBeenCalledWith({ id: 'j1', status: 'done' });
    expect(progress).not.toHaveBeenCalled();
  });

  test('unlisten removes only its own registration and may be called twice', () => {
    const handler = vi.fn();
    const first = track(listen('backup:status', handler));
    track(listen('backup:status', handler));

    emit('backup:status', 'running');
    expect(handler).toHaveBeenCalledTimes(2);

    first();
    first();
    emit('backup:status', 'idle');
    expect(handler).toHaveBeenCalledTimes(3);
    expect(handler).toHaveBeenLastCalledWith('idle');
  });

  test('after the last unlisten the event reaches nobody', () => {
    const handler = vi.fn();
    listen('ffmpeg_install_progress', handler)();
    emit('ffmpeg_install_progress', { percent: 10 });
    expect(handler).not.toHaveBeenCalled();
  });

  test('a throwing listener is logged and does not stop the others', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const before = vi.fn();
    const after = vi.fn();
    track(listen('export_progress', before));
    track(
      listen('export_progress', () => {
        throw new Error('bad listener');
      }),
    );
    track(listen('export_progress', after));

    expect(() => emit('export_progress', { track: 1 })).not.toThrow();

    expect(before).toHaveBeenCalledWith({ track: 1 });
    expect(after).toHaveBeenCalledWith({ track: 1 });
    expect(error).toHaveBeenCalledTimes(1);
    expect(String(error.mock.calls[0]?.[0])).toContain('export_progress');
  });

  test('listening reinstalls the route if the global was replaced', () => {
    window.__nuboEvent = () => {};
    const handler = vi.fn();
    track(listen('job_updated', handler));
    emit('job_updated', 1);
    expect(handler).toHaveBeenCalledWith(1);
  });
});
