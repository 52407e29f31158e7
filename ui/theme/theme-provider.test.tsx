import { act, fireEvent, render, renderHook, screen, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import * as host from '../testing/fake-host';
import { loadLazyCode } from '../testing/lazy-code';
import { withPointerEvents } from '../testing/pointer-events';
import { colorTokens, deriveThemeColors, type ColorScheme } from './colors';
import { ThemeProvider, useTheme } from './theme-provider';
import { ThemeToggle } from './theme-toggle';

vi.mock('../api/host', () => import('../testing/fake-host'));
loadLazyCode();

const root = document.documentElement;
const seeds = {
  light: { primary: '262 83% 58%', background: '40 30% 96%', secondary: '30 50% 90%', destructive: '0 84.2% 60.2%' },
  dark: { primary: '262 83% 70%', background: '240 20% 10%', secondary: '240 15% 20%', destructive: '0 62.8% 30.6%' },
};
const violet: ColorScheme = { id: 's1', name: 'Violet', seeds };
const ocean: ColorScheme = { id: 's2', name: 'Ocean', seeds, author: 'kept as imported' };

function settings(values: Record<string, string>) {
  host.answer(
    'get_app_settings',
    Object.entries(values).map(([key, value]) => ({ key, value, modified_date: '2025-01-01T00:00:00Z' })),
  );
}

// A controllable stand-in for the system's light/dark preference.
function systemPrefers(dark: boolean) {
  const listeners = new Set<(event: MediaQueryListEvent) => void>();
  const query = {
    matches: dark,
    addEventListener: (_type: string, listener: (event: MediaQueryListEvent) => void) => listeners.add(listener),
    removeEventListener: (_type: string, listener: (event: MediaQueryListEvent) => void) => listeners.delete(listener),
  };
  window.matchMedia = vi.fn(() => query) as unknown as typeof window.matchMedia;
  return {
    listeners,
    change(next: boolean) {
      query.matches = next;
      for (const listener of [...listeners]) listener({ matches: next } as MediaQueryListEvent);
    },
  };
}

const wrapper = ({ children }: { children: ReactNode }) => <ThemeProvider>{children}</ThemeProvider>;
const inlineTokens = () => colorTokens.filter((token) => root.style.getPropertyValue(token) !== '');

beforeEach(() => {
  host.resetHost();
  host.answer('set_app_setting', null);
  localStorage.clear();
  systemPrefers(false);
});

afterEach(() => {
  root.className = '';
  root.removeAttribute('style');
  vi.restoreAllMocks();
});

describe('theme choice', () => {
  withPointerEvents();
  test('without a stored choice it is system; setTheme("dark") stores it and darkens the root', async () => {
    settings({});
    const { result } = renderHook(() => useTheme(), { wrapper });
    expect(result.current.theme).toBe('system');
    expect(root.classList.contains('dark')).toBe(false);

    act(() => result.current.setTheme('dark'));
    expect(localStorage.getItem('nubo-theme')).toBe('dark');
    expect(root.classList.contains('dark')).toBe(true);

    act(() => result.current.setTheme('light'));
    expect(root.classList.contains('dark')).toBe(false);
  });

  test.each([
    ['dark', false, true],
    ['light', true, false],
    ['system', true, true],
    ['system', false, false],
    ['sepia', true, true],
  ])('stored choice %s with the system dark=%s gives dark=%s', (stored, systemDark, dark) => {
    settings({});
    localStorage.setItem('nubo-theme', stored);
    systemPrefers(systemDark);
    render(<ThemeProvider>x</ThemeProvider>);
    expect(root.classList.contains('dark')).toBe(dark);
  });

  test('while the choice is system a change of preference switches at once; other choices stop listening', () => {
    settings({});
    const system = systemPrefers(false);
    const { result } = renderHook(() => useTheme(), { wrapper });
    act(() => system.change(true));
    expect(root.classList.contains('dark')).toBe(true);
    act(() => system.change(false));
    expect(root.classList.contains('dark')).toBe(false);

    act(() => result.current.setTheme('light'));
    expect(system.listeners.size).toBe(0);
  });

  // The menu's code comes with the first press; the press that brought it also opens it.
  test.each([
    ['Enter', (toggle: HTMLElement) => fireEvent.keyDown(toggle, { key: 'Enter' })],
    ['a press of the main button', (toggle: HTMLElement) => fireEvent.pointerDown(toggle, { button: 0 })],
  ])('the toggle shows the choice and its menu, opened by %s, sets it, then again', async (_how, open) => {
    settings({});
    render(
      <ThemeProvider>
        <ThemeToggle showLabel buttonVariant="outline" />
      </ThemeProvider>,
    );
    const toggle = () => screen.getByRole('button', { name: 'Toggle theme' });
    expect(toggle().textContent).toBe('SYSTEM');
    open(toggle());
    fireEvent.click(await screen.findByRole('menuitem', { name: 'Dark' }));
    expect(localStorage.getItem('nubo-theme')).toBe('dark');
    expect(toggle().textContent).toBe('DARK');
    await waitFor(() => expect(screen.queryByRole('menu')).toBeNull());

    open(toggle());
    fireEvent.click(await screen.findByRole('menuitem', { name: 'Light' }));
    expect(localStorage.getItem('nubo-theme')).toBe('light');
    expect(toggle().textContent).toBe('LIGHT');
  });

  test('a press with another button or with Ctrl opens no menu', async () => {
    settings({});
    render(
      <ThemeProvider>
        <ThemeToggle />
      </ThemeProvider>,
    );
    const toggle = screen.getByRole('button', { name: 'Toggle theme' });
    fireEvent.pointerDown(toggle, { button: 2 });
    fireEvent.pointerDown(toggle, { button: 0, ctrlKey: true });
    fireEvent.keyDown(toggle, { key: 'a' });
    await new Promise((settled) => setTimeout(settled, 50));
    expect(screen.queryByRole('menu')).toBeNull();
  });
});

describe('colour schemes', () => {
  test('the active scheme from the settings is applied for the effective theme', async () => {
    settings({ color_schemes: JSON.stringify([violet]), active_color_scheme: 's1' });
    localStorage.setItem('nubo-theme', 'dark');
    const { result } = renderHook(() => useTheme(), { wrapper });
    await waitFor(() => expect(result.current.activeSchemeId).toBe('s1'));
    const expected = deriveThemeColors(seeds.dark, true);
    for (const token of colorTokens) expect(root.style.getPropertyValue(token)).toBe(expected[token]);
    expect(root.style.getPropertyValue('--radius')).toBe('');

    act(() => result.current.setTheme('light'));
    expect(root.style.getPropertyValue('--ring')).toBe(deriveThemeColors(seeds.light, false)['--ring']);
  });

  test.each([
    ['settings that fail to load', null],
    ['a scheme list that is not JSON', { color_schemes: '[{oops', active_color_scheme: 's1' }],
    ['an active id that names no scheme', { color_schemes: JSON.stringify([violet]), active_color_scheme: 'gone' }],
  ])('%s apply nothing', async (_description, values) => {
    if (values) settings(values);
    else host.rejectWith('get_app_settings', 'Database not initialized');
    const { result } = renderHook(() => useTheme(), { wrapper });
    await waitFor(() => expect(host.callsOf('get_app_settings')).toHaveLength(1));
    await act(async () => {});
    expect(inlineTokens()).toEqual([]);
    if (!values) expect(result.current.activeSchemeId).toBeNull();
  });

  test('saveScheme replaces in place, appends new ones, and stores the list as compact JSON', async () => {
    settings({ color_schemes: JSON.stringify([violet, ocean]), active_color_scheme: '' });
    const { result } = renderHook(() => useTheme(), { wrapper });
    await waitFor(() => expect(result.current.schemes).toHaveLength(2));

    const renamed = { ...violet, name: 'Lilac' };
    await act(() => result.current.saveScheme(renamed));
    expect(result.current.schemes.map((scheme) => scheme.name)).toEqual(['Lilac', 'Ocean']);

    const added: ColorScheme = { ...violet, id: 's3', name: 'New' };
    await act(() => result.current.saveScheme(added));
    expect(result.current.schemes.map((scheme) => scheme.id)).toEqual(['s1', 's2', 's3']);

    expect(host.callsOf('set_app_setting').map((call) => call.args)).toStrictEqual([
      { key: 'color_schemes', value: JSON.stringify([renamed, ocean]) },
      { key: 'color_schemes', value: JSON.stringify([renamed, ocean, added]) },
    ]);
    expect(JSON.parse(host.callsOf('set_app_setting')[0]!.args.value as string)[1].author).toBe('kept as imported');
    expect(inlineTokens()).toEqual([]);
  });

  test('saving the active scheme re-applies it; a failed save reaches the caller and the list is as stored', async () => {
    settings({ color_schemes: JSON.stringify([violet]), active_color_scheme: 's1' });
    const { result } = renderHook(() => useTheme(), { wrapper });
    await waitFor(() => expect(inlineTokens()).toHaveLength(19));

    const brighter = { ...violet, seeds: { ...seeds, light: { ...seeds.light, primary: '10 80% 50%' } } };
    await act(() => result.current.saveScheme(brighter));
    expect(root.style.getPropertyValue('--primary')).toBe('10 80% 50%');

    host.rejectWith('set_app_setting', 'disk full');
    const failing = { ...violet, id: 's9' };
    let failure: unknown;
    await act(async () => {
      failure = await result.current.saveScheme(failing).catch((error: unknown) => error);
    });
    expect(failure).toBe('disk full');
    expect(result.current.schemes.map((scheme) => scheme.id)).toEqual(['s1']);
    expect(result.current.schemes[0]!.seeds.light.primary).toBe('10 80% 50%');

    // A failed delete keeps the scheme listed, as it is still stored.
    await act(async () => {
      failure = await result.current.deleteScheme('s1').catch((error: unknown) => error);
    });
    expect(failure).toBe('disk full');
    expect(result.current.schemes.map((scheme) => scheme.id)).toEqual(['s1']);
    expect(result.current.activeSchemeId).toBe('s1');
  });

  test('deleting the active scheme removes the 19 tokens and stores no active scheme', async () => {
    settings({ color_schemes: JSON.stringify([violet, ocean]), active_color_scheme: 's1' });
    const { result } = renderHook(() => useTheme(), { wrapper });
    await waitFor(() => expect(inlineTokens()).toHaveLength(19));

    await act(() => result.current.deleteScheme('s1'));
    expect(inlineTokens()).toEqual([]);
    expect(result.current.activeSchemeId).toBeNull();
    expect(host.callsOf('set_app_setting').map((call) => call.args)).toStrictEqual([
      { key: 'color_schemes', value: JSON.stringify([ocean]) },
      { key: 'active_color_scheme', value: '' },
    ]);
  });

  test('deleting another scheme keeps the active one', async () => {
    settings({ color_schemes: JSON.stringify([violet, ocean]), active_color_scheme: 's1' });
    const { result } = renderHook(() => useTheme(), { wrapper });
    await waitFor(() => expect(inlineTokens()).toHaveLength(19));
    await act(() => result.current.deleteScheme('s2'));
    expect(inlineTokens()).toHaveLength(19);
    expect(host.callsOf('set_app_setting')).toHaveLength(1);
  });

  test('setActiveScheme applies and stores the id; null removes the colours and stores the empty text; write failures are ignored', async () => {
    settings({ color_schemes: JSON.stringify([violet]) });
    const { result } = renderHook(() => useTheme(), { wrapper });
    await waitFor(() => expect(result.current.schemes).toHaveLength(1));
    expect(result.current.activeSchemeId).toBeNull();

    host.rejectWith('set_app_setting', 'Database not initialized');
    act(() => result.current.setActiveScheme('s1'));
    expect(inlineTokens()).toHaveLength(19);
    expect(result.current.activeSchemeId).toBe('s1');

    act(() => result.current.setActiveScheme(null));
    expect(inlineTokens()).toEqual([]);
    await act(async () => {});
    expect(host.callsOf('set_app_setting').map((call) => call.args)).toStrictEqual([
      { key: 'active_color_scheme', value: 's1' },
      { key: 'active_color_scheme', value: '' },
    ]);
  });
});

describe('schemes that could not be read', () => {
  test('after a failed read nothing is written until a read succeeds', async () => {
    host.rejectWith('get_app_settings', 'database is locked');
    const { result } = renderHook(() => useTheme(), { wrapper });
    await waitFor(() => expect(result.current.schemesLoad).toEqual({ state: 'failed', error: 'database is locked' }));

    const refusals = await Promise.all([
      result.current.saveScheme(violet).catch((error: unknown) => error),
      result.current.deleteScheme('s1').catch((error: unknown) => error),
    ]);
    act(() => result.current.setActiveScheme('s1'));
    expect(refusals).toEqual([expect.stringContaining('not loaded'), expect.stringContaining('not loaded')]);
    expect(host.callsOf('set_app_setting')).toEqual([]);
    expect(result.current.activeSchemeId).toBeNull();

    settings({ color_schemes: JSON.stringify([violet]) });
    act(() => result.current.reloadSchemes());
    await waitFor(() => expect(result.current.schemesLoad.state).toBe('ready'));
    await act(() => result.current.saveScheme(ocean));
    expect(host.callsOf('set_app_setting').map((call) => call.args.value)).toEqual([JSON.stringify([violet, ocean])]);
  });

  test.each([
    { what: 'text that is not JSON', text: '[{"id":', note: /^The stored colour schemes cannot be read: they are not valid JSON \(SyntaxError.*\)\. Saving a scheme replaces what is stored\.$/ },
    { what: 'JSON that is not a list', text: '{"id":"s1"}', note: /^The stored colour schemes cannot be read: they are not a list\. Saving a scheme replaces what is stored\.$/ },
    {
      what: 'entries that cannot be used',
      text: JSON.stringify([violet, { id: 's5', name: 'No dark', seeds: { light: seeds.light } }, { name: 'Nameless id', seeds }]),
      note: /^2 stored colour schemes are not listed because they cannot be used\. "No dark": the scheme has no dark colours; "Nameless id": it has no id\.$/,
    },
    { what: 'every entry usable', text: JSON.stringify([violet]), note: null },
  ])('$what: the provider says why stored schemes are not listed', async ({ text, note }) => {
    settings({ color_schemes: text });
    const { result } = renderHook(() => useTheme(), { wrapper });
    await waitFor(() => expect(result.current.schemesLoad.state).toBe('ready'));
    if (note === null) expect(result.current.unusableSchemes).toBeNull();
    else expect(result.current.unusableSchemes).toMatch(note);
  });

  test('stored entries that are not usable schemes are hidden, never applied, and written back unchanged', async () => {
    const broken = [
      null,
      'text',
      { id: 'n1', seeds },
      { id: 's5', name: 'No dark', seeds: { light: seeds.light } },
      { id: 's6', name: 'Bad colour', seeds: { ...seeds, dark: { ...seeds.dark, primary: 'purple' } } },
    ];
    settings({ color_schemes: JSON.stringify([broken[0], violet, ...broken.slice(1)]), active_color_scheme: 's6' });
    const { result } = renderHook(() => useTheme(), { wrapper });
    await waitFor(() => expect(result.current.schemesLoad.state).toBe('ready'));
    expect(result.current.schemes).toEqual([violet]);
    expect(inlineTokens()).toEqual([]);

    await act(() => result.current.saveScheme(ocean));
    expect(JSON.parse(host.callsOf('set_app_setting')[0]!.args.value as string)).toEqual([
      broken[0],
      violet,
      ...broken.slice(1),
      ocean,
    ]);
  });
});

test('outside a provider useTheme gives a fixed value whose operations do nothing', async () => {
  const { result } = renderHook(() => useTheme());
  expect(result.current.theme).toBe('system');
  expect(result.current.schemes).toEqual([]);
  expect(result.current.activeSchemeId).toBeNull();
  result.current.setTheme('dark');
  await result.current.saveScheme(violet);
  expect(localStorage.getItem('nubo-theme')).toBeNull();
  expect(host.calls).toEqual([]);
});
