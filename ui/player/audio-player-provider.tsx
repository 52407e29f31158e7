import type { ReactNode } from 'react';

// The page's one audio player; its state and operations join here with the player's own work.
export function AudioPlayerProvider({ children }: { children: ReactNode }) {
  return <>{children}</>;
}
