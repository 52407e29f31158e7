import type { ReactNode } from 'react';

// The open tabs and the active one; filled in with tabs and routing.
export function TabProvider({ children }: { children: ReactNode }) {
  return <>{children}</>;
}
