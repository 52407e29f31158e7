// Colour picker values and scheme files: the conversions between the picker's
// "#rrggbb" and colour texts, and the JSON file a scheme travels in.

import { formatColor, parseColor, schemeProblem, type ColorScheme } from '../theme/colors';

export const schemeFileFilter = { name: 'Nubo Scheme', extensions: ['json'] };

function hexByte(channel: number): string {
  return Math.round(channel * 255)
    .toString(16)
    .padStart(2, '0');
}

export function hslToHex(color: string): string {
  const { h, s: saturation, l: lightness } = parseColor(color);
  const s = saturation / 100;
  const l = lightness / 100;
  const a = s * Math.min(l, 1 - l);
  const channel = (n: number) => {
    const k = (n + h / 30) % 12;
    return l - a * Math.max(-1, Math.min(k - 3, 9 - k, 1));
  };
  return `#${hexByte(channel(0))}${hexByte(channel(8))}${hexByte(channel(4))}`;
}

export function hexToHsl(hex: string): string {
  const [r, g, b] =
    hex.length === 7 ? [1, 3, 5].map((at) => Number.parseInt(hex.slice(at, at + 2), 16) / 255) : [0, 0, 0];
  const red = r ?? 0;
  const green = g ?? 0;
  const blue = b ?? 0;
  const max = Math.max(red, green, blue);
  const min = Math.min(red, green, blue);
  const l = (max + min) / 2;
  if (max === min) return formatColor({ h: 0, s: 0, l: l * 100 });
  const d = max - min;
  const s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
  let turn: number;
  if (max === red) turn = ((green - blue) / d + (green < blue ? 6 : 0)) / 6;
  else if (max === green) turn = ((blue - red) / d + 2) / 6;
  else turn = ((red - green) / d + 4) / 6;
  return formatColor({ h: turn * 360, s: s * 100, l: l * 100 });
}

// Up to seven characters of 0-9 and a-z.
export function newSchemeId(): string {
  return Math.random().toString(36).split('.')[1]?.slice(0, 7) ?? '';
}

export function schemeFileName(scheme: ColorScheme): string {
  return `${scheme.name.toLowerCase().replace(/\s+/g, '-')}.nubo-scheme.json`;
}

export function schemeFileText(scheme: ColorScheme): string {
  return JSON.stringify(scheme, null, 2);
}

// The scheme a file holds, under a new id, or the reason it holds none.
export function schemeFromFile(text: string, id: string): { scheme: ColorScheme } | { problem: string } {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return { problem: 'the file is not JSON' };
  }
  const problem = schemeProblem(parsed);
  if (problem) return { problem };
  return { scheme: { ...(parsed as ColorScheme), id } };
}
