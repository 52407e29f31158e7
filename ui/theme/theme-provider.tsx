import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from 'react';
import { DataService } from '../api/client';
import type { AppSetting } from '../api/types';
import { applySchemeColors, isUsableScheme, removeSchemeColors, schemeProblem, type ColorScheme, type Mode } from './colors';

export type ThemeChoice = 'light' | 'dark' | 'system';

// "failed" is kept apart from an empty list: schemes never read must not be written over.
export type SchemesLoad = { state: 'loading' } | { state: 'ready' } | { state: 'failed'; error: string };

export const themeStorageKey = 'nubo-theme';
const schemesKey = 'color_schemes';
const activeSchemeKey = 'active_color_scheme';
const darkQuery = '(prefers-color-scheme: dark)';

export interface ThemeValue {
  theme: ThemeChoice;
  setTheme: (theme: ThemeChoice) => void;
  schemes: ColorScheme[];
  activeSchemeId: string | null;
  setActiveScheme: (id: string | null) => void;
  saveScheme: (scheme: ColorScheme) => Promise<void>;
  deleteScheme: (id: string) => Promise<void>;
  schemesLoad: SchemesLoad;
  // Why stored schemes are not listed, or null when every stored one is.
  unusableSchemes: string | null;
  // Reads the schemes again, after a failed read.
  reloadSchemes: () => void;
}

const outsideProvider: ThemeValue = {
  theme: 'system',
  setTheme: () => {},
  schemes: [],
  activeSchemeId: null,
  setActiveScheme: () => {},
  saveScheme: async () => {},
  deleteScheme: async () => {},
  schemesLoad: { state: 'ready' },
  unusableSchemes: null,
  reloadSchemes: () => {},
};

const ThemeContext = createContext<ThemeValue>(outsideProvider);

export function useTheme(): ThemeValue {
  return useContext(ThemeContext);
}

function storedChoice(): ThemeChoice {
  const stored = localStorage.getItem(themeStorageKey);
  return stored === 'light' || stored === 'dark' || stored === 'system' ? stored : 'system';
}

function systemPrefersDark(): boolean {
  return window.matchMedia?.(darkQuery).matches ?? false;
}

function settingValue(settings: AppSetting[], key: string): string | undefined {
  return settings.find((setting) => setting.key === key)?.value;
}

const idOf = (entry: unknown) =>
  typeof entry === 'object' && entry !== null ? (entry as { id?: unknown }).id : undefined;

const replaced = 'Saving a scheme replaces what is stored.';

// The stored entries as they are; entries that cannot serve as a scheme are not shown but
// are written back with the list, so nothing stored is lost. The note says what is not shown.
function parseStored(text: string | undefined): { entries: unknown[]; note: string | null } {
  if (!text) return { entries: [], note: null };
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch (error) {
    return { entries: [], note: `The stored colour schemes cannot be read: they are not valid JSON (${String(error)}). ${replaced}` };
  }
  if (!Array.isArray(parsed)) return { entries: [], note: `The stored colour schemes cannot be read: they are not a list. ${replaced}` };
  const reasons = parsed.flatMap((entry) => {
    if (isUsableScheme(entry)) return [];
    const name = typeof (entry as { name?: unknown })?.name === 'string' ? `"${(entry as { name: string }).name}"` : 'One';
    const id = idOf(entry);
    return [`${name}: ${schemeProblem(entry) ?? (typeof id === 'string' && id !== '' ? 'unknown fault' : 'it has no id')}`];
  });
  if (reasons.length === 0) return { entries: parsed, note: null };
  const count =
    reasons.length === 1
      ? '1 stored colour scheme is not listed because it cannot be used'
      : `${reasons.length} stored colour schemes are not listed because they cannot be used`;
  return { entries: parsed, note: `${count}. ${reasons.join('; ')}.` };
}

const notLoaded = 'Colour schemes are not loaded; nothing was changed.';

const root = () => document.documentElement;

export function ThemeProvider({ children }: { children: ReactNode }) {
  const [theme, setThemeState] = useState<ThemeChoice>(storedChoice);
  const [stored, setStored] = useState<unknown[]>([]);
  const [unusableSchemes, setUnusableSchemes] = useState<string | null>(null);
  const [activeSchemeId, setActiveSchemeId] = useState<string | null>(null);
  const [schemesLoad, setSchemesLoad] = useState<SchemesLoad>({ state: 'loading' });
  const schemes = useMemo(() => stored.filter(isUsableScheme), [stored]);
  const ready = schemesLoad.state === 'ready';

  const effective: Mode = theme === 'system' ? (systemPrefersDark() ? 'dark' : 'light') : theme;

  const reloadSchemes = useCallback(() => {
    setSchemesLoad({ state: 'loading' });
    DataService.getSettings().then(
      (settings) => {
        const { entries, note } = parseStored(settingValue(settings, schemesKey));
        setStored(entries);
        setUnusableSchemes(note);
        setActiveSchemeId(settingValue(settings, activeSchemeKey) ?? null);
        setSchemesLoad({ state: 'ready' });
      },
      (error: unknown) => setSchemesLoad({ state: 'failed', error: String(error) }),
    );
  }, []);

  useEffect(reloadSchemes, [reloadSchemes]);

  useEffect(() => {
    root().classList.toggle('dark', effective === 'dark');
  }, [effective]);

  useEffect(() => {
    const scheme = activeSchemeId === null ? undefined : schemes.find((entry) => entry.id === activeSchemeId);
    if (scheme) applySchemeColors(scheme, effective, root());
  }, [activeSchemeId, schemes, effective]);

  useEffect(() => {
    if (theme !== 'system' || !window.matchMedia) return;
    const query = window.matchMedia(darkQuery);
    const follow = (event: MediaQueryListEvent) => root().classList.toggle('dark', event.matches);
    query.addEventListener('change', follow);
    return () => query.removeEventListener('change', follow);
  }, [theme]);

  const setTheme = useCallback((choice: ThemeChoice) => {
    localStorage.setItem(themeStorageKey, choice);
    setThemeState(choice);
  }, []);

  const setActiveScheme = useCallback(
    (id: string | null) => {
      if (!ready) return;
      setActiveSchemeId(id);
      if (id === null) {
        removeSchemeColors(root());
        DataService.setSetting(activeSchemeKey, '').catch(() => {});
        return;
      }
      const scheme = schemes.find((entry) => entry.id === id);
      if (scheme) applySchemeColors(scheme, effective, root());
      DataService.setSetting(activeSchemeKey, id).catch(() => {});
    },
    [ready, schemes, effective],
  );

  // The list shown is the list stored: a failed write puts the one before it back.
  const writeList = useCallback(async (next: unknown[], before: unknown[]) => {
    try {
      await DataService.setSetting(schemesKey, JSON.stringify(next));
    } catch (failure) {
      setStored((now) => (now === next ? before : now));
      throw failure;
    }
    setUnusableSchemes((note) => (next.some((entry) => !isUsableScheme(entry)) ? note : null));
  }, []);

  const saveScheme = useCallback(
    async (scheme: ColorScheme) => {
      if (!ready) throw notLoaded;
      const index = stored.findIndex((entry) => idOf(entry) === scheme.id);
      const next = index < 0 ? [...stored, scheme] : stored.map((entry, at) => (at === index ? scheme : entry));
      setStored(next);
      await writeList(next, stored);
      if (scheme.id === activeSchemeId) applySchemeColors(scheme, effective, root());
    },
    [ready, stored, activeSchemeId, effective, writeList],
  );

  const deleteScheme = useCallback(
    async (id: string) => {
      if (!ready) throw notLoaded;
      const next = stored.filter((entry) => idOf(entry) !== id);
      setStored(next);
      await writeList(next, stored);
      if (id === activeSchemeId) {
        setActiveSchemeId(null);
        removeSchemeColors(root());
        await DataService.setSetting(activeSchemeKey, '');
      }
    },
    [ready, stored, activeSchemeId, writeList],
  );

  const value = useMemo<ThemeValue>(
    () => ({
      theme,
      setTheme,
      schemes,
      activeSchemeId,
      setActiveScheme,
      saveScheme,
      deleteScheme,
      schemesLoad,
      unusableSchemes,
      reloadSchemes,
    }),
    [
      theme,
      setTheme,
      schemes,
      activeSchemeId,
      setActiveScheme,
      saveScheme,
      deleteScheme,
      schemesLoad,
      unusableSchemes,
      reloadSchemes,
    ],
  );

  return <ThemeContext.Provider value={value}>{children}</ThemeContext.Provider>;
}

// Light or dark for what is shown before the library is open (the first-run wizard): the stored
// choice, else the desktop's, followed as it changes; no colour scheme, which lives in the library.
export function StoredOrDesktopTheme({ children }: { children: ReactNode }) {
  useEffect(() => {
    const choice = storedChoice();
    if (choice !== 'system' || !window.matchMedia) {
      root().classList.toggle('dark', choice === 'dark');
      return undefined;
    }
    const query = window.matchMedia(darkQuery);
    root().classList.toggle('dark', query.matches);
    const follow = (event: MediaQueryListEvent) => root().classList.toggle('dark', event.matches);
    query.addEventListener('change', follow);
    return () => query.removeEventListener('change', follow);
  }, []);
  return <>{children}</>;
}
