import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from 'react';
import { DataService } from '../api/client';
import type { AppSetting } from '../api/types';
import { applySchemeColors, isUsableScheme, removeSchemeColors, type ColorScheme, type Mode } from './colors';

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

// The stored entries as they are; entries that cannot serve as a scheme are
// not shown but are written back with the list, so nothing stored is lost.
function parseStored(text: string | undefined): unknown[] {
  if (!text) return [];
  try {
    const parsed: unknown = JSON.parse(text);
    return Array.isArray(parsed) ? parsed : [];
  } catch {
    return [];
  }
}

const idOf = (entry: unknown) =>
  typeof entry === 'object' && entry !== null ? (entry as { id?: unknown }).id : undefined;

const notLoaded = 'Colour schemes are not loaded; nothing was changed.';

const root = () => document.documentElement;

export function ThemeProvider({ children }: { children: ReactNode }) {
  const [theme, setThemeState] = useState<ThemeChoice>(storedChoice);
  const [stored, setStored] = useState<unknown[]>([]);
  const [activeSchemeId, setActiveSchemeId] = useState<string | null>(null);
  const [schemesLoad, setSchemesLoad] = useState<SchemesLoad>({ state: 'loading' });
  const schemes = useMemo(() => stored.filter(isUsableScheme), [stored]);
  const ready = schemesLoad.state === 'ready';

  const effective: Mode = theme === 'system' ? (systemPrefersDark() ? 'dark' : 'light') : theme;

  const reloadSchemes = useCallback(() => {
    setSchemesLoad({ state: 'loading' });
    DataService.getSettings().then(
      (settings) => {
        setStored(parseStored(settingValue(settings, schemesKey)));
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

  const saveScheme = useCallback(
    async (scheme: ColorScheme) => {
      if (!ready) throw notLoaded;
      const index = stored.findIndex((entry) => idOf(entry) === scheme.id);
      const next = index < 0 ? [...stored, scheme] : stored.map((entry, at) => (at === index ? scheme : entry));
      setStored(next);
      await DataService.setSetting(schemesKey, JSON.stringify(next));
      if (scheme.id === activeSchemeId) applySchemeColors(scheme, effective, root());
    },
    [ready, stored, activeSchemeId, effective],
  );

  const deleteScheme = useCallback(
    async (id: string) => {
      if (!ready) throw notLoaded;
      const next = stored.filter((entry) => idOf(entry) !== id);
      setStored(next);
      await DataService.setSetting(schemesKey, JSON.stringify(next));
      if (id === activeSchemeId) {
        setActiveSchemeId(null);
        removeSchemeColors(root());
        await DataService.setSetting(activeSchemeKey, '');
      }
    },
    [ready, stored, activeSchemeId],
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
      reloadSchemes,
    }),
    [theme, setTheme, schemes, activeSchemeId, setActiveScheme, saveScheme, deleteScheme, schemesLoad, reloadSchemes],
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
