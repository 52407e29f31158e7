import { createContext, useContext, useState, type ReactNode } from 'react';
import type { Project } from '../api/types';

// A list a view keeps between its visits, so a visit draws it at once instead of reading it again.
// Whatever changes its records says so, and the next read replaces it.
export interface KeptList<R> {
  // The records as last read, or null when they must be read again.
  readonly records: R[] | null;
  keep(records: R[]): void;
  // Drops the records and tells the view showing them, if any, to read them again.
  changed(): void;
  // Called on each change until the returned function is called.
  onChange(listener: () => void): () => void;
}

class List<R> implements KeptList<R> {
  records: R[] | null = null;
  private readonly listeners = new Set<() => void>();

  keep(records: R[]) {
    this.records = records;
  }

  changed() {
    this.records = null;
    for (const listener of [...this.listeners]) listener();
  }

  onChange(listener: () => void) {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  }
}

type Lists = Map<string, KeptList<unknown>>;

const KeptListsContext = createContext<Lists | null>(null);

// The kept lists live as long as the frame: a new frame reads every list afresh.
export function KeptListsProvider({ children }: { children: ReactNode }) {
  const [lists] = useState<Lists>(() => new Map());
  return <KeptListsContext.Provider value={lists}>{children}</KeptListsContext.Provider>;
}

function keptList(lists: Lists, name: string): KeptList<unknown> {
  let list = lists.get(name);
  if (!list) {
    list = new List<unknown>();
    lists.set(name, list);
  }
  return list;
}

// The kept list of that name; null outside a provider, where every visit reads its list again.
// A list kept with another's name is dropped whenever that one changes, for the provider's life.
export function useKeptList<R>(name: string, droppedWith?: string): KeptList<R> | null {
  const lists = useContext(KeptListsContext);
  if (!lists) return null;
  if (!lists.has(name) && droppedWith) {
    const list = keptList(lists, name);
    keptList(lists, droppedWith).onChange(() => list.changed());
  }
  return keptList(lists, name) as KeptList<R>;
}

// The projects as the projects list last read them; what changes a project says so here.
export const useKeptProjects = () => useKeptList<Project>('projects');

// The dashboard's own copy of the newest projects, read when it was last shown and dropped with
// the projects list. Each view reads its first copy itself, so neither shows a list older than its
// own first visit.
export const useKeptRecentProjects = () => useKeptList<Project>('recent-projects', 'projects');
