import postcss, { type Root } from 'postcss';
import tailwindcss from 'tailwindcss';
import { beforeAll, describe, expect, test } from 'vitest';
import { badgeColors } from '../kit/status-badge';
import { buttonVariants } from '../kit/button';
import { alertVariants } from '../kit/feedback';

// The test runner hands style sheets to scripts empty, so this one is read from disk
// (paths here and in the Tailwind run are from ui/, where the tests run).
const fs = (
  globalThis as unknown as {
    process: { getBuiltinModule(id: 'node:fs'): { readFileSync(path: string, encoding: 'utf8'): string } };
  }
).process.getBuiltinModule('node:fs');
const styleSheet = fs.readFileSync('styles/index.css', 'utf8');

// Every page source by its path under ui/, tests and installed packages left out.
const pageSources: Record<string, string> = import.meta.glob(
  ['../**/*.{ts,tsx}', '!../**/*.test.{ts,tsx}', '!../node_modules/**', '!../dist/**'],
  { query: '?raw', import: 'default', eager: true },
);
const sourcesUnder = (folder: string) =>
  Object.keys(pageSources).filter((path) => path.startsWith(`../${folder}`));

// The token values of one theme block of the style sheet ("0 72.2% 50.6%" per name).
function tokensOf(block: ':root' | '.dark'): Record<string, string> {
  const tokens: Record<string, string> = {};
  postcss.parse(styleSheet).walkRules((rule) => {
    if (rule.selector !== block) return;
    rule.walkDecls(/^--/, (decl) => {
      tokens[decl.prop.slice(2)] = decl.value;
    });
  });
  return tokens;
}

function hslToRgb(text: string): [number, number, number] {
  const [h, s, l] = text.split(/\s+/).map((part) => Number.parseFloat(part)) as [number, number, number];
  const a = (s / 100) * Math.min(l / 100, 1 - l / 100);
  const f = (n: number) => {
    const k = (n + h / 30) % 12;
    return 255 * (l / 100 - a * Math.max(-1, Math.min(k - 3, 9 - k, 1)));
  };
  return [f(0), f(8), f(4)];
}

// WCAG relative luminance and contrast ratio.
function luminance([r, g, b]: [number, number, number]): number {
  const lin = (c: number) => (c / 255 <= 0.04045 ? c / 255 / 12.92 : ((c / 255 + 0.055) / 1.055) ** 2.4);
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

function rgbContrast(a: [number, number, number], b: [number, number, number]): number {
  const [high, low] = [luminance(a), luminance(b)].sort((x, y) => y - x) as [number, number];
  return (high + 0.05) / (low + 0.05);
}

function contrast(a: string, b: string): number {
  return rgbContrast(hslToRgb(a), hslToRgb(b));
}

// A colour laid over another at an opacity, as the screen shows it.
const over = (top: [number, number, number], alpha: number, under: [number, number, number]) =>
  top.map((value, at) => value * alpha + under[at]! * (1 - alpha)) as [number, number, number];

describe('error text contrast from the style sheet tokens', () => {
  const themes = { light: tokensOf(':root'), dark: tokensOf('.dark') };

  test('the contrast measure gives the known extremes', () => {
    expect(contrast('0 0% 0%', '0 0% 100%')).toBeCloseTo(21, 5);
    expect(contrast('0 0% 50%', '0 0% 50%')).toBeCloseTo(1, 5);
  });

  test.each(['light', 'dark'] as const)('%s: error text reads at 4.5:1 or better on every surface', (theme) => {
    const tokens = themes[theme];
    for (const surface of ['background', 'card', 'popover']) {
      expect(contrast(tokens['destructive-text']!, tokens[surface]!), surface).toBeGreaterThanOrEqual(4.5);
    }
  });

  test.each(['light', 'dark'] as const)('%s: error text reads at 4.5:1 or better inside the error box', (theme) => {
    // The error boxes are the destructive fill at 10 per cent over the page.
    const tokens = themes[theme];
    const box = over(hslToRgb(tokens.destructive!), 0.1, hslToRgb(tokens.background!));
    expect(rgbContrast(hslToRgb(tokens['destructive-text']!), box)).toBeGreaterThanOrEqual(4.5);
  });

  test('the destructive fill itself stays what it was, too dark to read as text in the dark theme', () => {
    expect(themes.light.destructive).toBe('0 84.2% 60.2%');
    expect(themes.dark.destructive).toBe('0 62.8% 30.6%');
    expect(contrast(themes.dark.destructive!, themes.dark.background!)).toBeLessThan(3);
  });
});

describe('colour sources', () => {
  test('the kit names no literal colour: every colour is a token or a palette entry', () => {
    const literal = /-\[(#|rgb|hsl)/;
    const offenders = sourcesUnder('kit/').filter((path) => literal.test(pageSources[path]!));
    expect(offenders).toEqual([]);
  });

  test('no page text is drawn in the destructive fill colour', () => {
    const fillAsText = /(^|[\s'"`:])text-destructive(?![-\w])/;
    const offenders = sourcesUnder('').filter((path) => fillAsText.test(pageSources[path]!));
    expect(offenders).toEqual([]);
  });
});

describe('the generated style sheet', () => {
  let sheet: Root;
  beforeAll(async () => {
    // The page's own configuration, run over the page's sources as the build does.
    const run = postcss([tailwindcss('tailwind.config.js')]);
    sheet = (await run.process('@tailwind utilities;', { from: undefined })).root;
  }, 60_000);

  // The colour a class sets, as "r g b / alpha", read from its rule in the generated sheet.
  function colourOf(className: string): string | undefined {
    let found: string | undefined;
    sheet.walkRules((rule) => {
      // ".hover\:bg-x\/20:hover" and ".dark\:bg-x:is(.dark *)" both name their class before the state.
      const named = rule.selector.split(':is(')[0]!.replace(/(?<!\\):[a-z-]+$/, '').replace(/\\/g, '');
      if (named !== `.${className}`) return;
      rule.walkDecls(/color$/, (decl) => {
        const match = /^rgb\((\d+ \d+ \d+) \/ (.+)\)$/.exec(decl.value);
        if (match) found = `${match[1]} / ${match[2]!.startsWith('var(') ? '1' : match[2]}`;
        else found = decl.value;
      });
    });
    return found;
  }

  const rgb = (hex: string) =>
    [1, 3, 5].map((at) => Number.parseInt(hex.slice(at, at + 2), 16)).join(' ');

  // Background, text, dark background, dark text: the fixed palette values the badges take.
  test.each([
    ['green', '220 252 231 / 1', '21 128 61 / 1', `${rgb('#14532d')} / 0.4`, '134 239 172 / 1'],
    ['blue', '219 234 254 / 1', '29 78 216 / 1', `${rgb('#1e3a8a')} / 0.4`, '147 197 253 / 1'],
    ['purple', '243 232 255 / 1', '126 34 206 / 1', `${rgb('#581c87')} / 0.4`, '216 180 254 / 1'],
    ['yellow', '254 249 195 / 1', '161 98 7 / 1', `${rgb('#713f12')} / 0.4`, '253 224 71 / 1'],
    ['orange', '255 237 213 / 1', '194 65 12 / 1', `${rgb('#7c2d12')} / 0.4`, '253 186 116 / 1'],
    ['red', '254 226 226 / 1', '185 28 28 / 1', `${rgb('#7f1d1d')} / 0.4`, '252 165 165 / 1'],
    ['grey', '243 244 246 / 1', '55 65 81 / 1', '31 41 55 / 1', '209 213 219 / 1'],
    ['inactiveGrey', '243 244 246 / 1', '75 85 99 / 1', '31 41 55 / 1', '156 163 175 / 1'],
  ] as const)('the %s badge', (name, ...expected) => {
    expect(badgeColors[name].split(' ').map(colourOf)).toEqual(expected);
  });

  test.each(Object.keys(badgeColors) as Array<keyof typeof badgeColors>)(
    'the text of the %s badge reads at 4.5:1 or better on its fill, in both themes',
    (name) => {
      const [fill, text, darkFill, darkText] = badgeColors[name].split(' ').map((className) => {
        const [rgb, alpha] = colourOf(className)!.split(' / ');
        return { rgb: rgb!.split(' ').map(Number) as [number, number, number], alpha: Number(alpha) };
      }) as [{ rgb: [number, number, number]; alpha: number }, ...Array<{ rgb: [number, number, number]; alpha: number }>];
      for (const [theme, back, front] of [
        ['light', fill, text],
        ['dark', darkFill!, darkText!],
      ] as const) {
        const page = hslToRgb(tokensOf(theme === 'light' ? ':root' : '.dark').background!);
        expect(rgbContrast(front.rgb, over(back.rgb, back.alpha, page)), theme).toBeGreaterThanOrEqual(4.5);
      }
    },
  );

  test('the orange button and the warning notice take their palette values', () => {
    const colours = (classes: string) =>
      classes
        .split(' ')
        .filter((name) => /(bg|border)-(orange|amber)/.test(name))
        .map((name) => [name, colourOf(name)]);
    expect(Object.fromEntries(colours(buttonVariants({ variant: 'orange' })))).toEqual({
      'border-orange-300/20': `${rgb('#fdba74')} / 0.2`,
      'bg-orange-500/10': `${rgb('#f97316')} / 0.1`,
      'hover:border-orange-500/30': `${rgb('#f97316')} / 0.3`,
      'hover:bg-orange-500/20': `${rgb('#f97316')} / 0.2`,
      'active:border-orange-500/40': `${rgb('#f97316')} / 0.4`,
      'active:bg-orange-600/30': `${rgb('#ea580c')} / 0.3`,
    });
    expect(Object.fromEntries(colours(alertVariants({ variant: 'warning' })))).toEqual({
      'border-amber-200/80': `${rgb('#fde68a')} / 0.8`,
      'bg-amber-100/50': `${rgb('#fef3c7')} / 0.5`,
    });
  });

  test('error text takes its own token', () => {
    expect(colourOf('text-destructive-text')).toBe('hsl(var(--destructive-text) / var(--tw-text-opacity, 1))');
  });
});
