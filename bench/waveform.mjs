// The waveform of a 10-minute 48 kHz stereo WAV in the real window: the panel's generation, from
// the press of its button to the peaks drawn, against the bare fetch and decode of the same file
// in the same kind of page. Every run has an application of its own, so the web process's peak
// resident size during the run (VmHWM, reset at its start) less its resident size at the start is
// that run's memory alone, not what an earlier run left to the allocator.
// Usage: bash bench/waveform.sh [pairs]   (builds into build/bench/page)

import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { alternate, bridgeOk, peakKiB, resetPeak, startOnNewLibrary, webProcessOf } from './page_bench.mjs';

const pairs = Number(process.argv[2] ?? 7);
// Quick mode only checks that the benchmark still runs: half a minute is enough for that.
const minutes = process.env.NUBO_BENCH_QUICK === '1' ? 0.5 : 10;

const sources = mkdtempSync(join(tmpdir(), 'nubo-bench-waveform-sources-'));
const wav = join(sources, 'Long take.wav');
execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-f', 'lavfi', '-i',
  `anoisesrc=d=${minutes * 60}:c=pink:r=48000:a=0.5`, '-ac', '2', '-c:a', 'pcm_s16le', wav]);

const bareDecode = `const done = arguments[arguments.length - 1];
  const start = performance.now();
  (async () => {
    const response = await fetch('asset://localhost/' + encodeURIComponent(arguments[0]));
    const context = new AudioContext();
    const decoded = await context.decodeAudioData(await response.arrayBuffer());
    decoded.getChannelData(0);
    await context.close();
    done(performance.now() - start);
  })();`;

const panelGeneration = `const done = arguments[arguments.length - 1];
  const panel = document.querySelector('[data-testid=waveform-panel]');
  const button = [...panel.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Generate High-Res Waveform');
  const start = performance.now();
  button.click();
  const check = () => panel.querySelector('canvas') && !panel.textContent.includes('Decoding')
    ? requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - start)))
    : setTimeout(check, 20);
  setTimeout(check);`;

// A fresh application with the WAV as a track's master, the track cued from the library and the
// waveform panel open; then one run of the script, timed in the page, with the process's memory.
async function runAlone(script) {
  const session = await startOnNewLibrary('nubo-bench-waveform-');
  const { app, home, library } = session;
  try {
    const project = await bridgeOk(app, 'create_project', { name: 'Bench', projectType: 'single', libraryPath: library });
    // A master from the user's own folders: the back end copies in nothing from elsewhere.
    const master = join(home, 'Long take.wav');
    copyFileSync(wav, master);
    await bridgeOk(app, 'create_track', { input: { project_id: project.id, title: 'Long take', master_file_path: master } });
    const [track] = await bridgeOk(app, 'get_all_tracks', {});
    await app.executeAsync(`const done = arguments[arguments.length - 1];
      const until = (find) => new Promise((found) => { const check = () => find() ? found(find()) : setTimeout(check, 50); check(); });
      (async () => {
        [...document.querySelectorAll('nav button')].find((b) => b.textContent.trim() === 'Library').click();
        (await until(() => document.querySelector('[data-testid=library-row] td:nth-child(3)'))).click();
        (await until(() => document.querySelector('[title="Show waveform"]'))).click();
        await until(() => document.querySelector('[data-testid=waveform-panel] button'));
        setTimeout(done, 1000);
      })();`);
    const pid = webProcessOf(home);
    const beforeKiB = resetPeak(pid);
    const ms = await app.executeAsync(script, [track.master_file_path]);
    return { ms, growthMiB: (peakKiB(pid) - beforeKiB) / 1024, beforeMiB: beforeKiB / 1024 };
  } finally {
    await session.close();
  }
}

const memory = { reference: [], measured: [] };
const timed = (side, script) => async () => {
  const { ms, growthMiB, beforeMiB } = await runAlone(script);
  memory[side].push({ growthMiB, beforeMiB });
  return ms;
};

try {
  const result = await alternate(`waveform of a ${minutes}-minute 48 kHz stereo WAV: panel against bare fetch and decode`,
    pairs, timed('reference', bareDecode), timed('measured', panelGeneration));
  const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
  console.log(`\ntime to peaks shown: ${result.measured.toFixed(0)} ms, ${result.median.toFixed(2)}x the bare fetch and decode`);
  for (const [side, runs] of Object.entries(memory)) {
    const growth = runs.map((r) => r.growthMiB);
    console.log(`${side}: web process peak over its start: median ${median(growth).toFixed(0)} MiB` +
      ` (runs ${growth.map((g) => g.toFixed(0)).join(' ')}); resident at start median ${median(runs.map((r) => r.beforeMiB)).toFixed(0)} MiB`);
  }
  const ratios = memory.measured.map((run, i) => run.growthMiB / memory.reference[i].growthMiB).sort((a, b) => a - b);
  console.log(`memory ratio measured/reference: median ${median(ratios).toFixed(2)} (spread ${ratios[0].toFixed(2)} to ${ratios.at(-1).toFixed(2)})`);
} finally {
  rmSync(sources, { recursive: true, force: true });
}
