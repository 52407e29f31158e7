import type { ReactNode } from 'react';

// Opens the application's form dialogs; filled in with the modal host.
export function ModalProvider({ children }: { children: ReactNode }) {
  return <>{children}</>;
}
