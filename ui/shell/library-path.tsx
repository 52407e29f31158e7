import { createContext, useContext, type ReactNode } from 'react';

const LibraryPathContext = createContext<string | null>(null);

// The library whose database the page opened at start; new folders go there until the next start.
export function LibraryPathProvider({ path, children }: { path: string; children: ReactNode }) {
  return <LibraryPathContext.Provider value={path}>{children}</LibraryPathContext.Provider>;
}

export function useLibraryPath(): string {
  const path = useContext(LibraryPathContext);
  if (path === null) throw new Error('useLibraryPath must be inside LibraryPathProvider');
  return path;
}
