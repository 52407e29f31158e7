// The waveform of a 10-minute 48 kHz stereo WAV in the real window: the panel's generation, from
// the press of its button to the peaks drawn, against the bare fetch and decode of the same file
// in the same page; with the web process's resident memory before each run and its peak during it.
// Usage: bash bench/waveform.sh [pairs]   (builds into build/bench/page)

import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { alternate, bridgeOk, peakKiB, resetPeak, startOnNewLibrary, webProcessOf } from './page_bench.mjs';

const pairs = Number(process.argv[2] ?? 7);
const minutes = 10;

const session = await startOnNewLibrary('nubo-bench-waveform-');
const { app, home, library } = session;
try {
  const sources = join(home, 'sources');
  mkdirSync(sources);
  const wav = join(sources, 'Long take.wav');
  execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-f', 'lavfi', '-i',
    `anoisesrc=d=${minutes * 60}:c=pink:r=48000:a=0.5`, '-ac', '2', '-c:a', 'pcm_s16le', wav]);
  const project = await bridgeOk(app, 'create_project', { name: 'Bench', projectType: 'single', libraryPath: library });
  await bridgeOk(app, 'create_track', { input: { project_id: project.id, title: 'Long take', master_file_path: wav } });
  const [track] = await bridgeOk(app, 'get_all_tracks', {});
  const pid = webProcessOf(home);

  // Cue the track from the library and open the waveform panel.
  await app.executeAsync(`const done = arguments[arguments.length - 1];
    const until = (find) => new Promise((found) => { const check = () => find() ? found(find()) : setTimeout(check, 50); check(); });
    (async () => {
      [...document.querySelectorAll('nav button')].find((b) => b.textContent.trim() === 'Library').click();
      (await until(() => document.querySelector('[data-testid=library-row] td:nth-child(3)'))).click();
      (await until(() => document.querySelector('[title="Show waveform"]'))).click();
      await until(() => document.querySelector('[data-testid=waveform-panel]'));
      done();
    })();`);

  const measure = async (script) => {
    const before = resetPeak(pid);
    const ms = await app.executeAsync(script, [track.master_file_path]);
    return { ms, beforeMiB: before / 1024, peakMiB: peakKiB(pid) / 1024 };
  };
  const memory = { reference: [], measured: [] };
  const timed = (side, script) => async () => {
    const { ms, beforeMiB, peakMiB } = await measure(script);
    memory[side].push({ beforeMiB, peakMiB });
    return ms;
  };

  const bareDecode = timed('reference', `const done = arguments[arguments.length - 1];
    const start = performance.now();
    (async () => {
      const response = await fetch('asset://localhost/' + encodeURIComponent(arguments[0]));
      const context = new AudioContext();
      const decoded = await context.decodeAudioData(await response.arrayBuffer());
      decoded.getChannelData(0);
      await context.close();
      done(performance.now() - start);
    })();`);
  const panelGeneration = timed('measured', `const done = arguments[arguments.length - 1];
    const panel = document.querySelector('[data-testid=waveform-panel]');
    const button = [...panel.querySelectorAll('button')].find((b) => /Generate High-Res Waveform|Regenerate/.test(b.textContent));
    const start = performance.now();
    button.click();
    const check = () => panel.querySelector('canvas') && !panel.textContent.includes('Decoding')
      ? requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - start)))
      : setTimeout(check, 20);
    setTimeout(check);`);

  await bareDecode();
  await panelGeneration();
  memory.reference.length = 0;
  memory.measured.length = 0;
  const result = await alternate(`waveform of a ${minutes}-minute 48 kHz stereo WAV: panel against bare fetch and decode`,
    pairs, bareDecode, panelGeneration);
  const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
  console.log(`\ntime to peaks shown: ${result.measured.toFixed(0)} ms, ${result.median.toFixed(2)}x the bare fetch and decode`);
  // Peak resident size (VmHWM, reset before each run) less the resident size at its start.
  for (const [side, runs] of Object.entries(memory)) {
    const growth = runs.map((r) => r.peakMiB - r.beforeMiB);
    console.log(`${side}: peak growth of the web process during a run: median ${median(growth).toFixed(0)} MiB` +
      ` (runs ${growth.map((g) => g.toFixed(0)).join(' ')}); resident at each start ${runs.map((r) => r.beforeMiB.toFixed(0)).join(' ')} MiB`);
  }
} finally {
  await session.close();
}
