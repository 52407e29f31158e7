import { act, fireEvent, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { assetUrl } from '../api/host-operations';
import { FakeAudio } from '../testing/fake-audio';
import * as host from '../testing/fake-host';
import { answerAudioServer, playLoaded, renderWithPlayer } from '../testing/player-harness';
import { trackFixture } from '../testing/tracks';
import {
  clearWaveformCache,
  computePeaks,
  generatePeaks,
  hoverLabel,
  peakCount,
  waveformBars,
  waveformCacheKey,
  type GenerationStage,
} from './waveform';
import { WaveformPanel } from './waveform-panel';

vi.mock('../api/host', () => import('../testing/fake-host'));

describe('computePeaks', () => {
  test('fewer than 1200 samples give 1200 zeros', () => {
    expect(computePeaks(new Float32Array([0.9, -0.8, 0.5]))).toEqual(new Array(peakCount).fill(0));
  });

  test('each slice keeps its largest absolute sample and the remainder is not looked at', () => {
    const slice = 3;
    const samples = new Float32Array(peakCount * slice + 2);
    samples[0] = 0.25;
    samples[2] = -0.5; // slice 0: the negative one is larger
    samples[slice * 7 + 1] = 0.75; // slice 7
    samples[peakCount * slice - 1] = -1; // the last sample of the last slice
    samples[peakCount * slice + 1] = 0.99; // past the last whole slice
    const peaks = computePeaks(samples);
    expect(peaks).toHaveLength(peakCount);
    expect(peaks[0]).toBe(0.5);
    expect(peaks[7]).toBe(0.75);
    expect(peaks[peakCount - 1]).toBe(1);
    expect(peaks.filter((peak) => peak > 0)).toHaveLength(3);
  });
});

describe('the peak cache key', () => {
  test.each([
    { path: 'C:\\Music\\a b.wav', key: 'waveform_v2_C__Music_a_b_wav' },
    { path: '/music/été #1.flac', key: 'waveform_v2__music__t___1_flac' },
  ])('$path', ({ path, key }) => {
    expect(waveformCacheKey(path)).toBe(key);
  });

  test('paths that differ only in other characters share one entry, and clearing drops it', () => {
    expect(waveformCacheKey('/m/a-b.wav')).toBe(waveformCacheKey('/m/a b.wav'));
    localStorage.setItem(waveformCacheKey('/m/a b.wav'), '[0.5]');
    clearWaveformCache('/m/a-b.wav');
    expect(localStorage.length).toBe(0);
  });
});

describe('the drawing geometry', () => {
  test('bars across the width: at least 2 px high and 1 px wide, played left of the progress point', () => {
    const bars = waveformBars([0, 1, 0.5, 0.001], 8, 80, 3);
    expect(bars).toEqual([
      { x: 0, y: 39, width: 1, height: 2, played: true },
      { x: 2, y: 6, width: 1, height: 68, played: true },
      { x: 4, y: 23, width: 1, height: 34, played: false },
      { x: 6, y: 39, width: 1, height: 2, played: false },
    ]);
    expect(waveformBars(new Array(1200).fill(0), 600, 80, 0).every((bar) => bar.width === 1 && bar.height === 2)).toBe(true);
  });

  test('the time label sits right of the line, or left of it near the right edge', () => {
    const measure = () => 24;
    expect(hoverLabel(150, 600, 240, measure)).toEqual({
      text: '1:00', textX: 156, box: { x: 152, y: 2, width: 32, height: 16 },
    });
    expect(hoverLabel(590, 600, 240, measure)).toEqual({
      text: '3:56', textX: 560, box: { x: 556, y: 2, width: 32, height: 16 },
    });
  });
});

describe('the waveform panel', { timeout: 30_000 }, () => {
  const trackA = trackFixture({ id: 'a', title: 'Alpha', master_file_path: '/music/a.wav' });
  const trackB = trackFixture({ id: 'b', title: 'Beta', master_file_path: '/music/b.wav' });
  let decodes: Array<{ resolve: (samples: Float32Array) => void; reject: (error: unknown) => void }>;
  let fetched: string[];
  let fetchStatus: number;

  beforeEach(() => {
    host.resetHost();
    FakeAudio.reset();
    vi.stubGlobal('Audio', FakeAudio);
    answerAudioServer();
    decodes = [];
    fetched = [];
    fetchStatus = 200;
    vi.stubGlobal('fetch', async (url: string) => {
      fetched.push(url);
      return new Response(new Uint8Array(4), { status: fetchStatus });
    });
    vi.stubGlobal(
      'AudioContext',
      class {
        decodeAudioData() {
          return new Promise<{ getChannelData: () => Float32Array }>((resolve, reject) => {
            decodes.push({ resolve: (samples) => resolve({ getChannelData: () => samples }), reject });
          });
        }
        async close() {}
      },
    );
    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(null);
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
    localStorage.clear();
  });

  const loudSamples = () => new Float32Array(peakCount * 2).fill(0.5);

  test('a cached track shows its waveform at once; another shows the generate button', async () => {
    localStorage.setItem(waveformCacheKey(trackA.master_file_path!), JSON.stringify(new Array(peakCount).fill(0.2)));
    const { player } = renderWithPlayer(<WaveformPanel onClose={() => {}} />);
    await playLoaded(player, trackA);
    expect(screen.getByTestId('waveform-surface')).not.toBeNull();
    expect(screen.getByText('Regenerate')).not.toBeNull();
    expect(fetched).toEqual([]);

    await playLoaded(player, trackB);
    await waitFor(() => expect(screen.queryByTestId('waveform-surface')).toBeNull());
    expect(screen.getByText('Generate High-Res Waveform')).not.toBeNull();
  });

  test('generating reads the asset URL, stores the peaks under the path and shows them', async () => {
    const { player } = renderWithPlayer(<WaveformPanel onClose={() => {}} />);
    await playLoaded(player, trackA);
    await userEvent.click(screen.getByText('Generate High-Res Waveform'));
    expect(screen.getByText('Decoding HQ Audio...')).not.toBeNull();
    await waitFor(() => expect(decodes).toHaveLength(1));
    expect(fetched).toEqual([assetUrl('/music/a.wav')]);
    await act(async () => decodes[0]!.resolve(loudSamples()));
    expect(screen.getByTestId('waveform-surface')).not.toBeNull();
    expect(JSON.parse(localStorage.getItem('waveform_v2__music_a_wav')!)).toEqual(new Array(peakCount).fill(0.5));
  });

  test('a long generation shows the share of the file read, then the decoding step', async () => {
    const pieces: Array<(piece: Uint8Array | null) => void> = [];
    const stream = new ReadableStream<Uint8Array>({
      pull: (controller) =>
        new Promise<void>((resolve) => {
          pieces.push((piece) => {
            if (piece) controller.enqueue(piece);
            else controller.close();
            resolve();
          });
        }),
    });
    vi.stubGlobal('fetch', async () => new Response(stream, { headers: { 'content-length': '8' } }));
    const { player } = renderWithPlayer(<WaveformPanel onClose={() => {}} />);
    await playLoaded(player, trackA);
    await userEvent.click(screen.getByText('Generate High-Res Waveform'));
    const bar = () => screen.getByRole('progressbar', { name: 'Waveform progress' });
    await screen.findByText('Step 1 of 2: reading the file…');

    for (const [piece, text, percent] of [
      [new Uint8Array(2), 'Step 1 of 2: reading the file (25%)', '25'],
      [new Uint8Array(6), 'Step 1 of 2: reading the file (100%)', '100'],
    ] as const) {
      await waitFor(() => expect(pieces.length).toBeGreaterThan(0));
      await act(async () => pieces.shift()!(piece));
      await screen.findByText(text);
      expect(bar().getAttribute('aria-valuenow')).toBe(percent);
    }
    await waitFor(() => expect(pieces.length).toBeGreaterThan(0));
    await act(async () => pieces.shift()!(null));
    await screen.findByText('Step 2 of 2: decoding the audio…');
    expect(screen.getByText('Decoding HQ Audio...')).not.toBeNull();
    await waitFor(() => expect(decodes).toHaveLength(1));
    await act(async () => decodes[0]!.resolve(loudSamples()));
    expect(screen.getByTestId('waveform-surface')).not.toBeNull();
    expect(screen.queryByRole('progressbar')).toBeNull();
  });

  // A busy page may find the whole file already waiting in the stream: reading it must still
  // give the page turns to draw the shares on the way, not only the last one.
  test('a file that has all arrived is read with turns for the page, which sees the shares advance', async () => {
    const stream = new ReadableStream<Uint8Array>({
      start: (controller) => {
        for (let piece = 0; piece < 10; piece += 1) controller.enqueue(new Uint8Array(10));
        controller.close();
      },
    });
    vi.stubGlobal('fetch', async () => new Response(stream, { headers: { 'content-length': '100' } }));
    let latest: GenerationStage | null = null;
    const seenByPage: Array<number | null | 'decoding'> = [];
    let reading = true;
    // Node's check phase: once each turn of its event loop, like the page's next task.
    const { setImmediate } = globalThis as unknown as { setImmediate: (run: () => void) => void };
    const pageTurn = () => {
      const seen = latest === null ? null : latest.stage === 'decoding' ? 'decoding' : latest.share;
      if (seenByPage.at(-1) !== seen) seenByPage.push(seen);
      if (reading) setImmediate(pageTurn);
    };
    const generated = generatePeaks('/music/a.wav', (stage) => {
      latest = stage;
      if (stage.stage === 'decoding') reading = false;
    });
    setImmediate(pageTurn);
    await waitFor(() => expect(decodes).toHaveLength(1));
    decodes[0]!.resolve(loudSamples());
    await generated;
    const shares = seenByPage.filter((seen) => typeof seen === 'number');
    expect(shares.length).toBeGreaterThanOrEqual(5);
    expect(shares).toEqual([...shares].sort((a, b) => a - b));
  });

  test('a waveform finished after the track changed is stored under its own path but not shown', async () => {
    const { player } = renderWithPlayer(<WaveformPanel onClose={() => {}} />);
    await playLoaded(player, trackA);
    await userEvent.click(screen.getByText('Generate High-Res Waveform'));
    await waitFor(() => expect(decodes).toHaveLength(1));
    await playLoaded(player, trackB);
    await act(async () => decodes[0]!.resolve(loudSamples()));

    expect(localStorage.getItem(waveformCacheKey('/music/a.wav'))).not.toBeNull();
    expect(localStorage.getItem(waveformCacheKey('/music/b.wav'))).toBeNull();
    expect(screen.queryByTestId('waveform-surface')).toBeNull();
    expect(screen.getByText('Generate High-Res Waveform')).not.toBeNull();
    // Back on the first track, the stored waveform shows without decoding again.
    await playLoaded(player, trackA);
    await waitFor(() => expect(screen.getByTestId('waveform-surface')).not.toBeNull());
    expect(decodes).toHaveLength(1);
  });

  test.each([
    { failure: 'a status that is not a success', status: 404 },
    { failure: 'a file that does not decode', status: 200 },
  ])('$failure shows "Failed to decode audio." above the earlier waveform', async ({ status }) => {
    localStorage.setItem(waveformCacheKey('/music/a.wav'), JSON.stringify(new Array(peakCount).fill(0.2)));
    const { player } = renderWithPlayer(<WaveformPanel onClose={() => {}} />);
    await playLoaded(player, trackA);
    fetchStatus = status;
    await userEvent.click(screen.getByText('Regenerate'));
    if (status === 200) {
      await waitFor(() => expect(decodes).toHaveLength(1));
      await act(async () => decodes[0]!.reject(new DOMException('Decoding failed', 'EncodingError')));
    }
    await screen.findByText('Failed to decode audio.');
    expect(screen.getByTestId('waveform-surface')).not.toBeNull();
    expect(screen.queryByText('Regenerate')).toBeNull();
    expect(screen.queryByText('Generate High-Res Waveform')).toBeNull();
    expect(JSON.parse(localStorage.getItem(waveformCacheKey('/music/a.wav'))!)[0]).toBe(0.2);
  });

  test('a click seeks by its place on the surface, and does nothing while there is no duration', async () => {
    localStorage.setItem(waveformCacheKey('/music/a.wav'), JSON.stringify(new Array(peakCount).fill(0.2)));
    vi.spyOn(HTMLCanvasElement.prototype, 'getBoundingClientRect').mockReturnValue(
      { left: 100, top: 0, width: 500, height: 80, right: 600, bottom: 80, x: 100, y: 0, toJSON() {} },
    );
    const { player } = renderWithPlayer(<WaveformPanel onClose={() => {}} />);
    await playLoaded(player, trackA, 0);
    fireEvent.click(screen.getByTestId('waveform-surface'), { clientX: 350 });
    expect(FakeAudio.player.currentTime).toBe(0);

    act(() => {
      FakeAudio.player.duration = 200;
      FakeAudio.player.fire('durationchange');
    });
    fireEvent.click(screen.getByTestId('waveform-surface'), { clientX: 350 });
    expect(player().currentTime).toBe(100);
    expect(FakeAudio.player.currentTime).toBe(100);
  });

  test('the header drags the panel with the pointer until the button is released', async () => {
    window.innerWidth = 1600;
    window.innerHeight = 1000;
    const { player } = renderWithPlayer(<WaveformPanel onClose={() => {}} />);
    await playLoaded(player, trackA);
    const panel = screen.getByTestId('waveform-panel');
    expect([panel.style.left, panel.style.top]).toEqual(['500px', '650px']);
    fireEvent.mouseDown(screen.getByText('Alpha'), { clientX: 520, clientY: 660 });
    fireEvent.mouseMove(window, { clientX: 120, clientY: 60 });
    expect([panel.style.left, panel.style.top]).toEqual(['100px', '50px']);
    fireEvent.mouseUp(window);
    fireEvent.mouseMove(window, { clientX: 400, clientY: 400 });
    expect([panel.style.left, panel.style.top]).toEqual(['100px', '50px']);
  });
});
