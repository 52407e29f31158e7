// Colour texts ("222.2 47.4% 11.2%") and the tokens a colour scheme derives from its seeds.

export interface SeedColors {
  primary: string;
  background: string;
  secondary: string;
  destructive: string;
}

export interface ColorScheme {
  id: string;
  name: string;
  seeds: { light: SeedColors; dark: SeedColors };
  // Imported files may carry more members; they are kept and exported unchanged.
  [extra: string]: unknown;
}

export type Mode = 'light' | 'dark';

export const defaultSeeds: Record<Mode, SeedColors> = {
  light: {
    primary: '222.2 47.4% 11.2%',
    background: '0 0% 100%',
    secondary: '210 40% 96.1%',
    destructive: '0 84.2% 60.2%',
  },
  dark: {
    primary: '210 40% 98%',
    background: '222.2 84% 4.9%',
    secondary: '217.2 32.6% 17.5%',
    destructive: '0 62.8% 30.6%',
  },
};

// The nineteen colour tokens of the style sheet, in its order; the radius is never touched.
export const colorTokens = [
  '--background',
  '--foreground',
  '--card',
  '--card-foreground',
  '--popover',
  '--popover-foreground',
  '--primary',
  '--primary-foreground',
  '--secondary',
  '--secondary-foreground',
  '--muted',
  '--muted-foreground',
  '--accent',
  '--accent-foreground',
  '--destructive',
  '--destructive-foreground',
  '--border',
  '--input',
  '--ring',
] as const;

export type ColorToken = (typeof colorTokens)[number];
export type ThemeColors = Record<ColorToken, string>;

interface Hsl {
  h: number;
  s: number;
  l: number;
}

export function parseColor(text: string): Hsl {
  const [h = '', s = '', l = ''] = text.trim().split(/\s+/);
  return { h: Number.parseFloat(h), s: Number.parseFloat(s), l: Number.parseFloat(l) };
}

// One decimal, halves upward; the epsilon keeps 39.75 stored as 39.7499… from rounding down.
function oneDecimal(value: number): string {
  return String(Math.round(value * 10 + 1e-6) / 10);
}

export function formatColor({ h, s, l }: Hsl): string {
  return `${oneDecimal(h)} ${oneDecimal(s)}% ${oneDecimal(l)}%`;
}

const clampPercent = (value: number) => Math.min(100, Math.max(0, value));

// Moves a base colour the way the seed moved away from its built-in value.
function shifted(base: string, seed: Hsl, builtIn: Hsl): string {
  const k = parseColor(base);
  return formatColor({
    h: (k.h + seed.h - builtIn.h + 360) % 360,
    s: clampPercent(builtIn.s === 0 ? k.s : k.s * (seed.s / builtIn.s)),
    l: clampPercent(k.l + (seed.l - builtIn.l)),
  });
}

// WCAG contrast ratio of two colours.
export function contrastRatio(a: Hsl, b: Hsl): number {
  const luminance = ({ h, s, l }: Hsl) => {
    const k = (s / 100) * Math.min(l / 100, 1 - l / 100);
    const channel = (n: number) => {
      const at = (n + h / 30) % 12;
      const value = l / 100 - k * Math.max(-1, Math.min(at - 3, 9 - at, 1));
      return value <= 0.04045 ? value / 12.92 : ((value + 0.055) / 1.055) ** 2.4;
    };
    return 0.2126 * channel(0) + 0.7152 * channel(8) + 0.0722 * channel(4);
  };
  const [high, low] = [luminance(a), luminance(b)].sort((x, y) => y - x) as [number, number];
  return (high + 0.05) / (low + 0.05);
}

const readable = 4.5;
const worstRatio = (text: Hsl, backgrounds: readonly Hsl[]) =>
  Math.min(...backgrounds.map((background) => contrastRatio(text, background)));

// The text itself when it reads at 4.5:1 on every background it is drawn on; else the same hue
// and saturation moved step by step toward black (on light backgrounds) or white (on dark ones)
// until it does, or as far as it goes.
function readableOn(text: Hsl, backgrounds: readonly Hsl[]): Hsl {
  const towardDark = backgrounds.every((background) => background.l >= 50);
  let at = text;
  while (worstRatio(at, backgrounds) < readable && at.l > 0 && at.l < 100) {
    at = { ...at, l: clampPercent(at.l + (towardDark ? -0.5 : 0.5)) };
  }
  return at;
}

// Light text on a dark colour and dark text on a light one; where that reads under 4.5:1
// (a mid-lightness colour), the other one when it passes. Where neither does, each is taken
// toward white or black until it passes (one of the two always can), the ruled one first.
function textOn(color: Hsl): string {
  const light = { h: color.h, s: Math.min(color.s, 20), l: 98 };
  const dark = { ...light, l: 9 };
  const [ruled, other] = color.l < 50 ? [light, dark] : [dark, light];
  for (const text of [ruled, other]) if (contrastRatio(text, color) >= readable) return formatColor(text);
  const walked = [ruled, other].map((text) => walkedToward(text, color, text.l > 50 ? 100 : 0));
  return formatColor(walked.find((text) => contrastRatio(text, color) >= readable) ?? walked[0]!);
}

function lightOrReadable(color: Hsl): string {
  const light = { h: color.h, s: Math.min(color.s, 20), l: 98 };
  return contrastRatio(light, color) >= readable ? formatColor(light) : textOn(color);
}

function walkedToward(text: Hsl, background: Hsl, end: number): Hsl {
  let at = text;
  while (contrastRatio(at, background) < readable && at.l !== end) {
    at = { ...at, l: end > at.l ? Math.min(at.l + 0.5, end) : Math.max(at.l - 0.5, end) };
  }
  return at;
}

// The style sheet's own values of the shifted tokens in each mode.
const shiftBases: Record<Mode, { card: string; muted: string; mutedForeground: string; border: string }> = {
  light: {
    card: '0 0% 100%',
    muted: '210 40% 96.1%',
    mutedForeground: '215.4 16.3% 45.4%',
    border: '214.3 31.8% 91.4%',
  },
  dark: {
    card: '222.2 84% 4.9%',
    muted: '217.2 32.6% 17.5%',
    mutedForeground: '215 20.2% 65.1%',
    border: '217.2 32.6% 17.5%',
  },
};

export function deriveThemeColors(seeds: SeedColors, isDark: boolean): ThemeColors {
  const mode: Mode = isDark ? 'dark' : 'light';
  const b = parseColor(seeds.background);
  const p = parseColor(seeds.primary);
  const s = parseColor(seeds.secondary);
  const x = parseColor(seeds.destructive);
  const b0 = parseColor(defaultSeeds[mode].background);
  const s0 = parseColor(defaultSeeds[mode].secondary);
  const bases = shiftBases[mode];

  const card = shifted(bases.card, b, b0);
  // The page's text reads on the page and on cards alike.
  const foreground = formatColor(readableOn(parseColor(textOn(b)), [b, parseColor(card)]));
  const muted = shifted(bases.muted, s, s0);
  const border = shifted(bases.border, s, s0);
  const ringLightness = isDark ? Math.min(b.l + 60, 84) : Math.max(b.l - 60, 9);

  return {
    '--background': seeds.background,
    '--foreground': foreground,
    '--card': card,
    '--card-foreground': foreground,
    '--popover': card,
    '--popover-foreground': foreground,
    '--primary': seeds.primary,
    '--primary-foreground': textOn(p),
    '--secondary': seeds.secondary,
    '--secondary-foreground': textOn(s),
    '--muted': muted,
    // Help lines and labels sit on the page, on cards and on the muted fill.
    '--muted-foreground': formatColor(
      readableOn(parseColor(shifted(bases.mutedForeground, s, s0)), [b, parseColor(card), parseColor(muted)]),
    ),
    '--accent': muted,
    '--accent-foreground': textOn(parseColor(muted)),
    '--destructive': seeds.destructive,
    // Light on the delete fill as before, unless that reads under 4.5:1.
    '--destructive-foreground': lightOrReadable(x),
    '--border': border,
    '--input': border,
    '--ring': formatColor({ h: p.h, s: Math.min(100, p.s * 1.1), l: ringLightness }),
  };
}

export function applySchemeColors(scheme: ColorScheme, mode: Mode, root: HTMLElement = document.documentElement) {
  const colors = deriveThemeColors(scheme.seeds[mode], mode === 'dark');
  for (const token of colorTokens) root.style.setProperty(token, colors[token]);
}

export function removeSchemeColors(root: HTMLElement = document.documentElement) {
  for (const token of colorTokens) root.style.removeProperty(token);
}

// "222.2 47.4% 11.2%": a hue of 0 to 360 and two percentages of 0 to 100.
const colorTextPattern = /^\s*(\d+(?:\.\d+)?)\s+(\d+(?:\.\d+)?)%\s+(\d+(?:\.\d+)?)%\s*$/;

export function isColorText(value: unknown): value is string {
  if (typeof value !== 'string') return false;
  const match = colorTextPattern.exec(value);
  if (!match) return false;
  const [h, s, l] = match.slice(1).map(Number) as [number, number, number];
  return h <= 360 && s <= 100 && l <= 100;
}

const seedMembers = ['primary', 'background', 'secondary', 'destructive'] as const;

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

// Why a value cannot serve as a scheme (without looking at its id), or null when it can:
// the list, the swatches and the derived colours all need a name and eight colour texts.
export function schemeProblem(value: unknown): string | null {
  if (!isObject(value)) return 'it holds no colour scheme object';
  if (typeof value.name !== 'string' || value.name.trim() === '') return 'the scheme has no name';
  const seeds = value.seeds;
  for (const mode of ['light', 'dark'] as const) {
    const colors = isObject(seeds) ? seeds[mode] : undefined;
    if (!isObject(colors)) return `the scheme has no ${mode} colours`;
    for (const member of seedMembers) {
      if (!isColorText(colors[member])) {
        return `its ${mode} ${member} colour is missing or not a colour text such as "222.2 47.4% 11.2%"`;
      }
    }
  }
  return null;
}

export function isUsableScheme(value: unknown): value is ColorScheme {
  return isObject(value) && typeof value.id === 'string' && value.id !== '' && schemeProblem(value) === null;
}
