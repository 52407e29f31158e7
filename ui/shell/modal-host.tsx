import { createContext, useCallback, useContext, useMemo, useState, type ComponentType, type ReactNode } from 'react';
import type { Artist, Contact, Project, Task, Vendor } from '../api/types';

export interface ModalRequest {
  // A release is made in its project, so its request carries the project.
  type: 'artist' | 'contact' | 'vendor' | 'task' | 'project' | 'release';
  data?: { artist?: Artist; contact?: Contact; vendor?: Vendor; task?: Task; project?: Project };
  onRefresh?: () => void;
}

export interface ModalValue {
  openModal: (request: ModalRequest) => void;
  closeModal: (saved?: boolean) => void;
}

// The dialogs a request may open; the application layer supplies them, so views below it need not import each other.
export type ModalDialogs = ComponentType<{ request: ModalRequest | null; onClose: (saved?: boolean) => void }>;

const ModalContext = createContext<ModalValue | null>(null);

// Opens the application's form dialogs, one at a time.
export function ModalHost({ dialogs: Dialogs, children }: { dialogs: ModalDialogs; children: ReactNode }) {
  const [request, setRequest] = useState<ModalRequest | null>(null);

  const closeModal = useCallback(
    (saved?: boolean) => {
      if (saved && request?.onRefresh) void request.onRefresh();
      setRequest(null);
    },
    [request],
  );
  const value = useMemo<ModalValue>(() => ({ openModal: setRequest, closeModal }), [closeModal]);

  return (
    <ModalContext.Provider value={value}>
      {children}
      <Dialogs request={request} onClose={closeModal} />
    </ModalContext.Provider>
  );
}

export function useModal(): ModalValue {
  const value = useContext(ModalContext);
  if (!value) throw new Error('useModal must be inside ModalProvider');
  return value;
}
