import type { ReactNode } from 'react';

// Holds the export jobs and their live progress once the jobs work lands.
export function JobsProvider({ children }: { children: ReactNode }) {
  return <>{children}</>;
}
