// The whole road through the bridge alone, command by command as the page sends them: first
// start, setup, a library with an artist, a project and a track, a release built by FFmpeg with
// its events, the job history, backup and restore, quit.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { exitRecordingBinary, recordEventsScript, startApp } from './webdriver.mjs';

let app;
let library;
const exitFolder = mkdtempSync(join(tmpdir(), 'nubo-road-'));
const recorded = exitRecordingBinary(exitFolder);
const state = {};

async function ok(cmd, args = {}) {
  const reply = await app.bridge(cmd, args);
  assert.ok('ok' in reply, `${cmd} failed: ${JSON.stringify(reply)}`);
  return reply.ok;
}

const events = (name) => app.execute('return window.__events.filter((e) => e[0] === arguments[0]).map((e) => e[1])', [name]);

before(async () => {
  app = await startApp({ binary: recorded.wrapper });
  await app.waitFor('return !!(window.webkit && window.webkit.messageHandlers.ipc)');
  library = join(app.home, 'Documents', 'Nubo');
});
after(async () => {
  await app?.close();
  rmSync(exitFolder, { recursive: true, force: true, maxRetries: 10 });
});

test('first start: defaults, then setup and an open library', async () => {
  const config = await ok('load_config');
  assert.equal(config.setup_complete, false);
  assert.equal(config.library_path, library);
  await app.execute(recordEventsScript('__events'));
  await ok('plugin:fs|mkdir', { path: join(library, 'projects'), options: { recursive: true } });
  assert.equal(await ok('complete_setup', { libraryPath: library }), null);
  await ok('save_config', { config: { ...(await ok('load_config')), ffmpeg_path: '/usr/bin/ffmpeg' } });
  const opened = await ok('init_database', { dbPath: join(library, '.nubo.db'), encryptionKey: '' });
  assert.equal(opened.ok, true);
  assert.ok(existsSync(join(library, '.nubo.db')));
});

test('an artist, a project and a track with a probed master', async () => {
  state.artist = await ok('create_artist', { name: 'Ana Lumen' });
  state.project = await ok('create_project', {
    name: 'Road Test', projectType: 'single', libraryPath: library, primaryArtistId: state.artist.id,
  });
  assert.ok(existsSync(join(library, 'projects')));
  const wav = join(app.home, 'first-light.wav');
  execFileSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', 'sine=frequency=440:duration=1', '-ac', '2',
    '-ar', '44100', '-y', wav]);
  state.track = await ok('create_track', {
    input: { project_id: state.project.id, title: 'First Light', master_file_path: wav, primary_artist_id: state.artist.id },
  });
  const master = await ok('get_master_file_info', { trackId: state.track.id });
  assert.equal(master.sample_rate, 44100);
  assert.equal(master.channels, 2);
});

test('a release with two formats builds, reporting progress to the page', async () => {
  const release = await ok('create_release', {
    projectId: state.project.id, name: 'Road Release', trackIds: [state.track.id],
    formats: [
      { format: 'mp3', bitrate: 192, normalize: false },
      { format: 'flac', bit_depth: 16, normalize: true, lufs_target: -14 },
    ],
  });
  const started = await ok('build_release', { releaseId: release.id });
  state.jobId = started.job_id;
  const final = await app.waitFor(`return window.__events.find((e) => e[0] === 'job_updated'
      && e[1].job_id === ${JSON.stringify(state.jobId)} && e[1].status !== 'running')?.[1] ?? null`, { timeoutMs: 60000 })
    .catch(async (error) => { throw new Error(`${error.message}; events: ${JSON.stringify(await events('job_updated'))}`); });
  assert.equal(final.status, 'done', JSON.stringify(final));
  assert.deepEqual(final.errors, []);
  const progress = (await events('export_progress')).filter((p) => p.job_id === state.jobId);
  const outputs = progress.filter((p) => p.status === 'done').map((p) => p.output_path);
  assert.equal(outputs.length, 2);
  const codecs = outputs.map((path) => execFileSync('ffprobe', ['-v', 'error', '-show_entries', 'stream=codec_name',
    '-of', 'csv=p=0', path], { encoding: 'utf8' }).trim().split('\n')[0]).sort();
  assert.deepEqual(codecs, ['flac', 'mp3']);
  const jobs = await ok('get_jobs');
  assert.equal(jobs.find((job) => job.id === state.jobId)?.status, 'done');
});

test('the job history is written out as JSON', async () => {
  const path = join(app.home, 'nubo-jobs.json');
  assert.equal(await ok('export_jobs_json', { path }), null);
  const written = JSON.parse(readFileSync(path, 'utf8'));
  assert.ok(JSON.stringify(written).includes(state.jobId));
});

test('a backup can be restored over later changes', async () => {
  assert.equal(await ok('trigger_backup'), null);
  await app.waitFor("return window.__events.some((e) => e[0] === 'backup:status' && e[1] !== 'running')", { timeoutMs: 30000 });
  assert.deepEqual(await events('backup:status'), ['running', 'done']);
  await ok('create_artist', { name: 'Added After Backup' });
  assert.equal((await ok('get_artists')).length, 2);
  const restored = await ok('restore_from_backup');
  assert.equal(typeof restored, 'string');
  const artists = await ok('get_artists');
  assert.deepEqual(artists.map((artist) => artist.name), ['Ana Lumen']);
});

test('quitting ends the application', async () => {
  // The process may end before the driver hears back from the script.
  await app.execute("window.webkit.messageHandlers.ipc.postMessage(JSON.stringify({ cmd: 'quit_application', args: {}, token: window.__nuboBridgeToken })); return 1")
    .catch(() => {});
  assert.ok((await recorded.exitStatus({ timeoutMs: 10000 })) !== null, 'the application is still running');
});
