// Audio in the real window: the page's <audio> element plays and seeks a WAV
// from the loopback server, and fetch() reads byte ranges over audiostream.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { startApp, makeLibraryFile } from './webdriver.mjs';

// Long enough (about 50 MB) that WebKit fetches later parts with Range requests
// instead of holding the whole file from its first request.
const seconds = 300;
const seekTo = 250;
let app;
let home;
let library;
let wav;

before(async () => {
  home = mkdtempSync(join(tmpdir(), 'nubo-e2e-audio-'));
  library = join(home, 'Music Library');
  mkdirSync(library, { recursive: true });
  wav = join(library, 'Tone été #1.wav');
  execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-f', 'lavfi', '-i',
    `sine=frequency=440:duration=${seconds}:sample_rate=44100`, '-ac', '2', '-c:a', 'pcm_s16le', wav]);
  writeFileSync(join(home, 'outside.wav'), readFileSync(wav));
  const appData = join(home, '.local/share/com.tombrefi.nubo');
  mkdirSync(appData, { recursive: true });
  writeFileSync(join(appData, 'config.json'), JSON.stringify({
    library_path: library, database_path: join(library, '.nubo.db'), ffmpeg_path: null, setup_complete: true,
  }, null, 2));
  makeLibraryFile(join(library, '.nubo.db'));
  app = await startApp({ home });
});

after(async () => {
  await app?.close();
  if (home) rmSync(home, { recursive: true, force: true, maxRetries: 10 });
});

test('get_audio_server_port answers the same port and token every time', async () => {
  const first = await app.bridge('get_audio_server_port', {});
  assert.ok(Array.isArray(first.ok), JSON.stringify(first));
  const [port, token] = first.ok;
  assert.ok(Number.isInteger(port) && port > 0);
  assert.match(token, /^[0-9a-f]{32}$/);
  assert.deepEqual(await app.bridge('get_audio_server_port', {}), first);
});

test('the page plays and seeks a WAV from the loopback server', async () => {
  const { ok: [port, token] } = await app.bridge('get_audio_server_port', {});
  const url = `http://127.0.0.1:${port}/${token}/${encodeURIComponent(wav)}`;
  const result = await app.executeAsync(`
    const [url, seekTo] = arguments;
    const done = arguments[arguments.length - 1];
    const events = [];
    const audio = new Audio();
    for (const name of ['loadedmetadata', 'canplay', 'playing', 'seeking', 'seeked', 'error']) {
      audio.addEventListener(name, () => events.push(name));
    }
    const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
    const until = async (check, ms) => {
      for (const end = Date.now() + ms; Date.now() < end; await sleep(50)) if (check()) return true;
      return false;
    };
    (async () => {
      audio.src = url;
      await until(() => audio.readyState >= 1 || audio.error, 10000);
      let refused = null;
      try {
        await audio.play();
      } catch (error) {
        refused = String(error);
        audio.muted = true;
        await audio.play().catch((e) => { refused += ' / ' + e; });
      }
      const moved = await until(() => audio.currentTime > 0.5, 10000);
      const playedTo = audio.currentTime;
      audio.currentTime = seekTo;
      await until(() => events.includes('seeked'), 10000);
      const seekedTo = audio.currentTime;
      const movedOn = await until(() => audio.currentTime > seekTo + 0.3, 10000);
      const seekable = audio.seekable.length ? [audio.seekable.start(0), audio.seekable.end(0)] : [];
      const state = {
        events, refused, moved, playedTo, seekedTo, movedOn, seekable, afterSeek: audio.currentTime,
        duration: audio.duration, error: audio.error && audio.error.code,
      };
      audio.pause();
      audio.removeAttribute('src');
      audio.load();
      done(state);
    })().catch((e) => done({ thrown: String(e), events }));
  `, [url, seekTo]);
  assert.equal(result.error, null, JSON.stringify(result));
  assert.ok(Math.abs(result.duration - seconds) < 0.1, JSON.stringify(result));
  assert.ok(result.events.includes('loadedmetadata') && result.events.includes('canplay'), JSON.stringify(result));
  assert.ok(result.moved && result.playedTo > 0.5, `did not play: ${JSON.stringify(result)}`);
  assert.ok(result.events.includes('seeked'), JSON.stringify(result));
  assert.ok(result.seekedTo >= seekTo && result.seekedTo < seekTo + 1, JSON.stringify(result));
  assert.ok(result.movedOn && result.afterSeek > seekTo + 0.3, `did not play on after the seek: ${JSON.stringify(result)}`);
  assert.deepEqual(result.seekable.map(Math.round), [0, seconds], JSON.stringify(result));
});

test('fetch reads byte ranges over the audiostream scheme', async () => {
  const bytes = readFileSync(wav);
  const size = bytes.length;
  const result = await app.executeAsync(`
    const [inside, outside] = arguments;
    const done = arguments[arguments.length - 1];
    const read = async (url, range) => {
      try {
        const response = await fetch(url, range ? { headers: { Range: range } } : {});
        const body = new Uint8Array(await response.arrayBuffer());
        return {
          status: response.status,
          type: response.headers.get('content-type'),
          length: body.length,
          head: Array.from(body.slice(0, 12)),
          tail: Array.from(body.slice(-4)),
        };
      } catch (error) {
        return { refused: String(error) };
      }
    };
    (async () => ({
      first: await read(inside, 'bytes=0-11'),
      open: await read(inside, 'bytes=100000-'),
      unranged: await read(inside),
      past: await read(inside, 'bytes=99999999-'),
      outside: await read(outside),
    }))().then(done, (e) => done({ thrown: String(e) }));
  `, [`audiostream://localhost${encodeURI(wav).replaceAll('#', '%23')}`,
    `audiostream://localhost${encodeURI(join(home, 'outside.wav'))}`]);
  assert.equal(result.thrown, undefined, JSON.stringify(result));
  // Content-Range is not among the headers a cross-origin page may read.
  assert.deepEqual(result.first, {
    status: 206, type: 'audio/wav', length: 12,
    head: Array.from(bytes.subarray(0, 12)), tail: Array.from(bytes.subarray(8, 12)),
  });
  assert.deepEqual(result.open, {
    status: 206, type: 'audio/wav', length: size - 100000,
    head: Array.from(bytes.subarray(100000, 100012)), tail: Array.from(bytes.subarray(size - 4)),
  });
  assert.equal(result.unranged.status, 200);
  assert.equal(result.unranged.length, size);
  assert.deepEqual(result.unranged.tail, Array.from(bytes.subarray(size - 4)));
  assert.equal(result.past.status, 416);
  assert.equal(result.past.length, 0);
  // A refusal is a bare status without CORS headers, so the page sees a failed load.
  assert.match(result.outside.refused ?? '', /TypeError/, JSON.stringify(result.outside));
});
