// A release built from the page: the asynchronous reply, the job's events
// reaching the page in order, the files FFmpeg wrote and the job history.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { recordEventsScript, startApp } from './webdriver.mjs';

let app;
before(async () => {
  app = await startApp();
  await app.waitFor("return document.querySelector('[data-testid=setup-wizard]') !== null");
});
after(async () => {
  await app?.close();
});

const ok = async (cmd, args) => {
  const reply = await app.bridge(cmd, args);
  assert.ok('ok' in reply, `${cmd}: ${JSON.stringify(reply)}`);
  return reply.ok;
};

test('a release builds in the background and reports to the page', async () => {
  const library = join(app.home, 'Library');
  mkdirSync(library);
  await ok('complete_setup', { libraryPath: library });
  const config = await ok('load_config', {});
  await ok('save_config', { config: { ...config, ffmpeg_path: '/usr/bin/ffmpeg' } });
  await ok('init_database', { dbPath: config.database_path, encryptionKey: '' });

  const project = await ok('create_project', { name: 'Night Drive', projectType: 'ep', libraryPath: library });
  // Tracks and their masters go in by plain SQL: the track commands are not the subject here.
  const master = join(project.folder_path, 'tracks', 'intro.wav');
  execFileSync('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'sine=frequency=330:duration=1', master]);
  execFileSync('sqlite3', [config.database_path, `
    INSERT INTO files (id, filename, original_filename, file_path, file_type, created_date)
      VALUES ('m1', 'intro.wav', 'intro.wav', '${master}', 'audio_master', '2024-01-01T00:00:00+00:00');
    INSERT INTO tracks (id, project_id, title, track_number, master_file_id, created_date, modified_date)
      VALUES ('t1', '${project.id}', 'Intro', 1, 'm1', '2024-01-01T00:00:00+00:00', '2024-01-01T00:00:00+00:00');`]);

  const release = await ok('create_release', {
    projectId: project.id, name: 'Night Drive', versionLabel: 'Radio', trackIds: ['t1'],
    formats: [{ format: 'mp3', normalize: true, lufs_target: -16 }, { format: 'flac', normalize: false, bit_depth: 16 }],
  });

  await app.execute(recordEventsScript('__seen'));
  const { job_id: jobId } = await ok('build_release', { releaseId: release.id });
  const seen = await app.waitFor(
    `return window.__seen.some(([n, p]) => n === 'job_updated' && p.status !== 'running') && window.__seen`);

  assert.deepEqual(seen.map(([name, p]) => `${name} ${p.status}`), [
    'job_updated running', 'export_progress running', 'export_progress done',
    'export_progress running', 'export_progress done', 'job_updated running', 'job_updated done']);
  assert.ok(seen.every(([, p]) => p.job_id === jobId && p.release_id === release.id));

  const folder = join(project.folder_path, 'exports', 'Night Drive - Radio');
  assert.deepEqual(seen.filter(([n, p]) => p.output_path).map(([, p]) => p.output_path),
    [join(folder, 'mp3', '01 - Intro.mp3'), join(folder, 'flac', '01 - Intro.flac')]);
  assert.ok(existsSync(join(folder, 'flac', '01 - Intro.flac')));

  const [job] = await ok('get_jobs', {});
  assert.equal(job.id, jobId);
  assert.equal(job.status, 'done');
  assert.equal(job.label, 'Export: Night Drive');

  const csv = join(app.home, 'jobs.csv');
  await ok('export_jobs_csv', { path: csv });
  const lines = readFileSync(csv, 'utf8').split('\n');
  assert.equal(lines[0], 'id,type,label,status,started,completed,output_paths,errors');
  assert.match(lines[1], new RegExp(`^${jobId},export,"Export: Night Drive",done,`));
});
