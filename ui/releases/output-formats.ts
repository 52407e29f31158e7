// The export formats a release can be written in, their settings and the arguments they become.

import type { ReleaseFormatInput } from '../api/types';
import type { BadgeColor } from '../kit/status-badge';

export type FormatKind = 'lossy' | 'lossless' | 'uncompressed';

export interface OutputFormat {
  id: string;
  label: string;
  type: FormatKind;
  defaultBitrate?: number;
  defaultBitDepth?: number;
}

// The order is that of the cards, the summary and the formats sent.
export const outputFormats: OutputFormat[] = [
  { id: 'mp3', label: 'MP3', type: 'lossy', defaultBitrate: 320 },
  { id: 'aac', label: 'AAC', type: 'lossy', defaultBitrate: 256 },
  { id: 'ogg', label: 'OGG', type: 'lossy', defaultBitrate: 192 },
  { id: 'flac', label: 'FLAC', type: 'lossless', defaultBitDepth: 24 },
  { id: 'wav', label: 'WAV', type: 'uncompressed', defaultBitDepth: 24 },
  { id: 'aiff', label: 'AIFF', type: 'uncompressed', defaultBitDepth: 24 },
];

export const kindBadges: Record<FormatKind, { text: string; color: BadgeColor }> = {
  lossy: { text: 'Lossy', color: 'orange' },
  lossless: { text: 'Lossless', color: 'blue' },
  uncompressed: { text: 'Uncompressed', color: 'green' },
};

export const bitrates = [320, 256, 192, 128];
export const bitDepths = [32, 24, 16];
// null keeps the source's rate.
export const sampleRates: Array<{ label: string; value: number | null }> = [
  { label: 'Keep source', value: null },
  { label: '96 kHz', value: 96000 },
  { label: '88.2 kHz', value: 88200 },
  { label: '48 kHz', value: 48000 },
  { label: '44.1 kHz', value: 44100 },
];

export interface FormatSettings {
  format: string;
  bitrate: number;
  bit_depth: number;
  sample_rate: number | null;
  normalize: boolean;
  // As typed, so an emptied field stays empty instead of turning into a number.
  lufs_target: string;
}

export const defaultSelection = ['mp3', 'flac'];

export function initialSettings(): Record<string, FormatSettings> {
  return Object.fromEntries(
    outputFormats.map((row) => [
      row.id,
      {
        format: row.id,
        bitrate: row.defaultBitrate ?? 320,
        bit_depth: row.defaultBitDepth ?? 24,
        sample_rate: null,
        normalize: false,
        lufs_target: '-14',
      },
    ]),
  );
}

// What FFmpeg's loudness filter accepts as its integrated target.
export const lufsRange = { min: -70, max: -5 };
export const lufsRefusal = `Enter a LUFS target from ${lufsRange.min} to ${lufsRange.max}.`;

// The target as a number, or null when the field cannot be sent.
export function lufsTargetOf(text: string): number | null {
  if (text.trim() === '') return null;
  const value = Number(text);
  if (!Number.isFinite(value) || value < lufsRange.min || value > lufsRange.max) return null;
  return value;
}

export function settingsValid(settings: FormatSettings): boolean {
  return !settings.normalize || lufsTargetOf(settings.lufs_target) !== null;
}

// Keys without a value are left out, so the back end gets only what applies to the format.
export function formatArgument(row: OutputFormat, settings: FormatSettings): ReleaseFormatInput {
  const target = lufsTargetOf(settings.lufs_target);
  return {
    format: row.id,
    ...(row.type === 'lossy' ? { bitrate: settings.bitrate } : { bit_depth: settings.bit_depth }),
    ...(settings.sample_rate !== null ? { sample_rate: settings.sample_rate } : {}),
    normalize: settings.normalize,
    ...(settings.normalize && target !== null ? { lufs_target: target } : {}),
  };
}

// "FLAC 24-bit, 44.1 kHz, normalized -14 LUFS"
export function formatSummary(row: OutputFormat, settings: FormatSettings): string {
  let text = `${row.label} ${row.type === 'lossy' ? `${settings.bitrate} kbps` : `${settings.bit_depth}-bit`}`;
  if (settings.sample_rate !== null) text += `, ${settings.sample_rate / 1000} kHz`;
  if (settings.normalize) text += `, normalized ${lufsTargetOf(settings.lufs_target)} LUFS`;
  return text;
}
