import { describe, expect, test } from 'vitest';
import {
  contrastRatio,
  defaultSeeds,
  deriveThemeColors,
  formatColor,
  parseColor,
  type ColorToken,
  type SeedColors,
} from './colors';

const custom = {
  light: { primary: '262 83% 58%', background: '40 30% 96%', secondary: '30 50% 90%', destructive: '0 84.2% 60.2%' },
  dark: { primary: '262 83% 70%', background: '240 20% 10%', secondary: '240 15% 20%', destructive: '0 62.8% 30.6%' },
};

// Expected values worked out by hand from the derivation rules.
const derivations: Array<[string, SeedColors, boolean, Partial<Record<ColorToken, string>>]> = [
  [
    'built-in light seeds',
    defaultSeeds.light,
    false,
    {
      '--background': '0 0% 100%',
      '--foreground': '0 0% 9%',
      '--card': '0 0% 100%',
      '--popover': '0 0% 100%',
      '--primary': '222.2 47.4% 11.2%',
      '--primary-foreground': '222.2 20% 98%',
      '--secondary-foreground': '210 20% 9%',
      '--accent-foreground': '210 20% 9%',
      '--muted': '210 40% 96.1%',
      '--accent': '210 40% 96.1%',
      '--muted-foreground': '215.4 16.3% 45.4%',
      // Light text reads 3.8:1 on this red.
      '--destructive-foreground': '0 20% 9%',
      '--border': '214.3 31.8% 91.4%',
      '--input': '214.3 31.8% 91.4%',
      '--ring': '222.2 52.1% 40%',
    },
  ],
  [
    'built-in dark seeds',
    defaultSeeds.dark,
    true,
    {
      '--foreground': '222.2 20% 98%',
      '--card': '222.2 84% 4.9%',
      '--primary-foreground': '210 20% 9%',
      '--secondary-foreground': '217.2 20% 98%',
      '--muted': '217.2 32.6% 17.5%',
      '--muted-foreground': '215 20.2% 65.1%',
      '--border': '217.2 32.6% 17.5%',
      '--ring': '210 44% 64.9%',
    },
  ],
  [
    'custom light seeds (card keeps saturation 0 from the white base; light text on the violet, as dark reads 3.25:1)',
    custom.light,
    false,
    {
      '--card': '40 0% 96%',
      '--popover': '40 0% 96%',
      '--foreground': '40 20% 9%',
      '--primary-foreground': '262 20% 98%',
      // Shifted to 40.8% it reads 3.9:1 on the muted fill; darkened until it reads 4.5:1.
      '--muted-foreground': '35.4 20.4% 38.3%',
      '--border': '34.3 39.8% 85.3%',
      '--ring': '262 91.3% 36%',
    },
  ],
  [
    'custom dark seeds',
    custom.dark,
    true,
    {
      '--card': '240 20% 10%',
      '--muted-foreground': '237.8 9.3% 67.6%',
      '--border': '240 15% 20%',
      '--ring': '262 91.3% 70%',
    },
  ],
  [
    'a secondary hue below the built-in one wraps around',
    { ...defaultSeeds.light, secondary: '200 40% 96.1%' },
    false,
    { '--muted': '200 40% 96.1%', '--border': '204.3 31.8% 91.4%' },
  ],
  [
    'a base hue of 0 shifted by -10 gives 350',
    { ...defaultSeeds.light, background: '350 0% 100%' },
    false,
    { '--card': '350 0% 100%' },
  ],
  [
    'shifted lightness and saturation stay within 0 and 100',
    { ...defaultSeeds.light, secondary: '210 90% 60%' },
    false,
    { '--muted': '210 90% 60%', '--muted-foreground': '215.4 36.7% 9.3%', '--border': '214.3 71.6% 55.3%' },
  ],
  [
    'a dark ring never goes above 84 lightness, a light ring never below 9',
    { ...defaultSeeds.dark, background: '0 0% 40%' },
    true,
    { '--ring': '210 44% 84%' },
  ],
];

describe('deriveThemeColors', () => {
  test.each(derivations)('%s', (_description, seeds, isDark, expected) => {
    const colors = deriveThemeColors(seeds, isDark);
    expect(Object.keys(colors)).toHaveLength(19);
    expect(colors).toMatchObject(expected);
  });

  // Primary colours of middle lightness, where the lightness rule alone can pick the text that reads worse.
  test.each([
    { what: 'built-in light primary: the rule holds', primary: '222.2 47.4% 11.2%', text: '222.2 20% 98%' },
    { what: 'violet at 58%: dark text reads 3.25:1, light text 5.39:1', primary: '262 83% 58%', text: '262 20% 98%' },
    { what: 'grey-orange at 45%: light fails even as white (4.44:1), dark goes toward black', primary: '35 15% 45%', text: '35 15% 3%' },
    { what: 'green at 40%: light text reads 3.16:1, dark text 5.33:1', primary: '120 60% 40%', text: '120 20% 9%' },
    { what: 'orange at 50%: dark text reads 6.66:1 and stays', primary: '30 90% 50%', text: '30 20% 9%' },
    { what: 'blue at 45%: neither passes, the better one goes toward white until it does', primary: '210 100% 45%', text: '210 20% 99.5%' },
  ])('text on the primary colour, $what', ({ primary, text }) => {
    const colors = deriveThemeColors({ ...defaultSeeds.light, primary }, false);
    expect(colors['--primary-foreground']).toBe(text);
    const other = formatColor({ ...parseColor(text), l: parseColor(text).l === 98 ? 9 : 98 });
    const ratio = (colour: string) => contrastRatio(parseColor(colour), parseColor(primary));
    expect(ratio(text) >= 4.5 || ratio(text) > ratio(other)).toBe(true);
  });

  // Every text colour a scheme derives, on each background it is drawn on.
  const pairs: ReadonlyArray<[ColorToken, ColorToken]> = [
    ['--foreground', '--background'],
    ['--card-foreground', '--card'],
    ['--popover-foreground', '--popover'],
    ['--muted-foreground', '--background'],
    ['--muted-foreground', '--card'],
    ['--muted-foreground', '--muted'],
    ['--primary-foreground', '--primary'],
    ['--secondary-foreground', '--secondary'],
    ['--accent-foreground', '--accent'],
    ['--destructive-foreground', '--destructive'],
  ];
  const hues = Array.from({ length: 24 }, (_, at) => at * 15);
  // Tinted light pages (90 to 98 per cent light) and dark ones, each hue at three saturations and
  // lightnesses, with a secondary of the same hue or the opposite one and primaries of middle lightness.
  const schemes = (dark: boolean) =>
    hues.flatMap((h) =>
      [15, 45, 80].flatMap((saturation) =>
        (dark ? [4, 10, 16] : [90, 94, 98]).flatMap((lightness) =>
          [0, 180].map((turn) => ({
            primary: `${(h + 200) % 360} ${saturation}% ${dark ? 65 : 45}%`,
            background: `${h} ${saturation}% ${lightness}%`,
            // A dark scheme's fills stay muted: a bright one leaves no text reading on it and on the page alike.
            secondary: `${(h + turn) % 360} ${dark ? Math.min(saturation, 45) : saturation}% ${dark ? lightness + 12 : lightness - 6}%`,
            destructive: `${(h + 10) % 360} 84% ${dark ? 31 : 60}%`,
          })),
        ),
      ),
    );

  test.each([
    { mode: 'light', dark: false },
    { mode: 'dark', dark: true },
  ])('every derived text reads at 4.5:1 on its backgrounds in 432 $mode schemes', ({ dark }) => {
    const short: string[] = [];
    const all = schemes(dark);
    expect(all).toHaveLength(432);
    for (const seeds of all) {
      const colors = deriveThemeColors(seeds, dark);
      for (const [text, background] of pairs) {
        const ratio = contrastRatio(parseColor(colors[text]), parseColor(colors[background]));
        if (ratio < 4.5) short.push(`${text} on ${background} of ${seeds.background}: ${ratio.toFixed(2)}`);
      }
    }
    expect(short).toEqual([]);
  });

  test('the contrast measure gives the known extremes', () => {
    expect(contrastRatio(parseColor('0 0% 0%'), parseColor('0 0% 100%'))).toBeCloseTo(21, 5);
    expect(contrastRatio(parseColor('262 83% 58%'), parseColor('262 20% 9%'))).toBeCloseTo(3.25, 2);
  });

  test('light ring lightness floors at 9', () => {
    expect(deriveThemeColors({ ...defaultSeeds.light, background: '0 0% 50%' }, false)['--ring']).toBe('222.2 52.1% 9%');
  });

  test('saturation is clamped to 100 when a seed scales it up', () => {
    // Border base 31.8 scaled by 100/40 is 79.5; muted-foreground 16.3 by 2.5 is 40.75.
    const colors = deriveThemeColors({ ...defaultSeeds.light, secondary: '210 100% 96.1%' }, false);
    expect(colors['--border']).toBe('214.3 79.5% 91.4%');
    const extreme = deriveThemeColors({ ...defaultSeeds.light, secondary: '210 200% 96.1%' }, false);
    expect(extreme['--border']).toBe('214.3 100% 91.4%');
  });
});

describe('colour texts', () => {
  test.each([
    ['222.2 47.4% 11.2%', { h: 222.2, s: 47.4, l: 11.2 }],
    ['  40\t30%   96% ', { h: 40, s: 30, l: 96 }],
    ['0 0 100', { h: 0, s: 0, l: 100 }],
  ])('reads "%s"', (text, hsl) => {
    expect(parseColor(text)).toEqual(hsl);
  });

  test.each([
    [{ h: 100, s: 52.14, l: 0 }, '100 52.1% 0%'],
    [{ h: 34.3, s: 39.75, l: 85.3 }, '34.3 39.8% 85.3%'],
    [{ h: 0.04, s: 20, l: 98 }, '0 20% 98%'],
  ])('writes %o as "%s"', (hsl, text) => {
    expect(formatColor(hsl)).toBe(text);
  });
});
