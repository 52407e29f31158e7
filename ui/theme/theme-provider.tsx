import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from 'react';
import { DataService } from '../api/client';
import type { AppSetting } from '../api/types';
import { applySchemeColors, removeSchemeColors, type ColorScheme, type Mode } from './colors';

export type ThemeChoice = 'light' | 'dark' | 'system';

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
}

const outsideProvider: ThemeValue = {
  theme: 'system',
  setTheme: () => {},
  schemes: [],
  activeSchemeId: null,
  setActiveScheme: () => {},
  saveScheme: async () => {},
  deleteScheme: async () => {},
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

function parseSchemes(text: string | undefined): ColorScheme[] {
  if (!text) return [];
  try {
    const parsed: unknown = JSON.parse(text);
    return Array.isArray(parsed) ? (parsed as ColorScheme[]) : [];
  } catch {
    return [];
  }
}

const root = () => document.documentElement;

export function ThemeProvider({ children }: { children: ReactNode }) {
  const [theme, setThemeState] = useState<ThemeChoice>(storedChoice);
  const [schemes, setSchemes] = useState<ColorScheme[]>([]);
  const [activeSchemeId, setActiveSchemeId] = useState<string | null>(null);

  const effective: Mode = theme === 'system' ? (systemPrefersDark() ? 'dark' : 'light') : theme;

  useEffect(() => {
    DataService.getSettings().then(
      (settings) => {
        setSchemes(parseSchemes(settingValue(settings, schemesKey)));
        setActiveSchemeId(settingValue(settings, activeSchemeKey) ?? null);
      },
      () => {},
    );
  }, []);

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
    [schemes, effective],
  );

  const saveScheme = useCallback(
    async (scheme: ColorScheme) => {
      const index = schemes.findIndex((entry) => entry.id === scheme.id);
      const next = index < 0 ? [...schemes, scheme] : schemes.map((entry, at) => (at === index ? scheme : entry));
      setSchemes(next);
      await DataService.setSetting(schemesKey, JSON.stringify(next));
      if (scheme.id === activeSchemeId) applySchemeColors(scheme, effective, root());
    },
    [schemes, activeSchemeId, effective],
  );

  const deleteScheme = useCallback(
    async (id: string) => {
      const next = schemes.filter((entry) => entry.id !== id);
      setSchemes(next);
      await DataService.setSetting(schemesKey, JSON.stringify(next));
      if (id === activeSchemeId) {
        setActiveSchemeId(null);
        removeSchemeColors(root());
        await DataService.setSetting(activeSchemeKey, '');
      }
    },
    [schemes, activeSchemeId],
  );

  const value = useMemo<ThemeValue>(
    () => ({ theme, setTheme, schemes, activeSchemeId, setActiveScheme, saveScheme, deleteScheme }),
    [theme, setTheme, schemes, activeSchemeId, setActiveScheme, saveScheme, deleteScheme],
  );

  return <ThemeContext.Provider value={value}>{children}</ThemeContext.Provider>;
}
