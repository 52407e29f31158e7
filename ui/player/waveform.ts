// Peaks of a master file, their cache in local storage, and the drawing's geometry.

import { assetUrl } from '../api/host-operations';
import { formatTime } from './time-text';

export const peakCount = 1200;
const keyPrefix = 'waveform_v2_';

// "C:\Music\a b.wav" gives "waveform_v2_C__Music_a_b_wav".
export function waveformCacheKey(path: string): string {
  return keyPrefix + path.replace(/[^A-Za-z0-9]/g, '_');
}

export function clearWaveformCache(path: string): void {
  localStorage.removeItem(waveformCacheKey(path));
}

// The stored peaks under a key, or null when there are none (or they are not a list of numbers).
export function readCachedPeaks(key: string): number[] | null {
  const text = localStorage.getItem(key);
  if (text === null) return null;
  try {
    const value: unknown = JSON.parse(text);
    return Array.isArray(value) && value.every((item) => typeof item === 'number') ? value : null;
  } catch {
    return null;
  }
}

// Throws when local storage is full.
export function storePeaks(key: string, peaks: number[]): void {
  localStorage.setItem(key, JSON.stringify(peaks));
}

// The largest absolute sample of each of 1200 equal slices; samples after the last whole slice
// are not looked at, and fewer than 1200 samples give 1200 zeros.
export function computePeaks(samples: Float32Array): number[] {
  const slice = Math.floor(samples.length / peakCount);
  const peaks = new Array<number>(peakCount).fill(0);
  for (let i = 0; i < peakCount; i += 1) {
    let peak = 0;
    const end = (i + 1) * slice;
    for (let j = i * slice; j < end; j += 1) {
      const value = Math.abs(samples[j]!);
      if (value > peak) peak = value;
    }
    peaks[i] = peak;
  }
  return peaks;
}

// How far a generation has come: the share of the file read (null while its size is unknown),
// then the decoding, which reports no share of its own.
export type GenerationStage = { stage: 'reading'; share: number | null } | { stage: 'decoding' };

// Reads the whole file through the host's asset URL and decodes it in the page.
export async function generatePeaks(path: string, onStage: (stage: GenerationStage) => void = () => {}): Promise<number[]> {
  onStage({ stage: 'reading', share: null });
  const response = await fetch(assetUrl(path));
  if (!response.ok) throw new Error(`asset request answered ${response.status}`);
  const encoded = await readWhole(response, (share) => onStage({ stage: 'reading', share }));
  onStage({ stage: 'decoding' });
  return computePeaks(await decodeFirstChannel(encoded));
}

// A turn of the page's event loop, so a share just reported is drawn. Pieces already waiting
// in the stream are handed over without one: on a busy machine the whole file could arrive
// while the page waited, and be read to the end before the progress showed again. A message,
// not a timer, which the page would delay once nested.
function yieldToPage(): Promise<void> {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

// The body piece by piece into one buffer of the announced size, reporting the share read,
// with a turn for the page at each new whole percent.
async function readWhole(response: Response, onShare: (share: number) => void): Promise<ArrayBuffer> {
  const size = Number(response.headers.get('content-length'));
  if (!response.body || !Number.isSafeInteger(size) || size <= 0) return response.arrayBuffer();
  let whole = new Uint8Array(size);
  let filled = 0;
  let percentShown = -1;
  const reader = response.body.getReader();
  for (let piece = await reader.read(); !piece.done; piece = await reader.read()) {
    if (filled + piece.value.length > whole.length) {
      // Longer than announced: grow rather than lose the end.
      const grown = new Uint8Array(Math.max(whole.length * 2, filled + piece.value.length));
      grown.set(whole.subarray(0, filled));
      whole = grown;
    }
    whole.set(piece.value, filled);
    filled += piece.value.length;
    const share = Math.min(1, filled / size);
    onShare(share);
    if (Math.floor(share * 100) !== percentShown) {
      percentShown = Math.floor(share * 100);
      await yieldToPage();
    }
  }
  return filled === whole.length ? whole.buffer : whole.slice(0, filled).buffer;
}

// Only the first channel's samples leave here: while the peaks are taken, nothing holds the
// encoded bytes, the other channels or the context any more, and the samples go with the peaks.
async function decodeFirstChannel(encoded: ArrayBuffer): Promise<Float32Array> {
  const context = new AudioContext();
  try {
    return (await context.decodeAudioData(encoded)).getChannelData(0);
  } finally {
    await context.close();
  }
}

export interface Bar {
  x: number;
  y: number;
  width: number;
  height: number;
  played: boolean;
}

// One rounded bar per peak across a surface of width × height page pixels.
export function waveformBars(peaks: readonly number[], width: number, height: number, progressX: number): Bar[] {
  const step = width / peaks.length;
  return peaks.map((peak, i) => {
    const x = i * step;
    const barHeight = Math.max(2, peak * height * 0.85);
    return { x, y: (height - barHeight) / 2, width: Math.max(1, step - 1), height: barHeight, played: x < progressX };
  });
}

export function progressX(currentTime: number, duration: number, width: number): number {
  return duration > 0 ? (currentTime / duration) * width : 0;
}

export interface HoverLabel {
  text: string;
  textX: number;
  box: { x: number; y: number; width: number; height: number };
}

const labelGap = 6;
const boxPadding = 4;

// The time under the pointer, right of the line, or left of it where it would pass the right edge.
export function hoverLabel(pointerX: number, width: number, duration: number, measure: (text: string) => number): HoverLabel {
  const text = formatTime((pointerX / width) * duration);
  const textWidth = measure(text);
  const rightX = pointerX + labelGap;
  const textX = rightX + textWidth > width ? pointerX - labelGap - textWidth : rightX;
  return { text, textX, box: { x: textX - boxPadding, y: 2, width: textWidth + 2 * boxPadding, height: 16 } };
}
