import { createContext, useCallback, useContext, useMemo, useState, type ReactNode } from 'react';
import type { Artist, Contact, Project, Task, Vendor } from '../api/types';
import { ArtistDialog } from '../people/artist-dialog';
import { ContactDialog } from '../people/contact-dialog';
import { VendorDialog } from '../people/vendor-dialog';
import { ProjectDialog } from '../projects/project-dialog';
import { TaskDialog } from '../tasks/task-dialog';

export interface ModalRequest {
  type: 'artist' | 'contact' | 'vendor' | 'task' | 'project';
  data?: { artist?: Artist; contact?: Contact; vendor?: Vendor; task?: Task; project?: Project };
  onRefresh?: () => void;
}

export interface ModalValue {
  openModal: (request: ModalRequest) => void;
  closeModal: (saved?: boolean) => void;
}

const ModalContext = createContext<ModalValue | null>(null);

// Opens the application's form dialogs, one at a time.
export function ModalProvider({ children }: { children: ReactNode }) {
  const [request, setRequest] = useState<ModalRequest | null>(null);

  const closeModal = useCallback(
    (saved?: boolean) => {
      if (saved && request?.onRefresh) void request.onRefresh();
      setRequest(null);
    },
    [request],
  );
  const value = useMemo<ModalValue>(() => ({ openModal: setRequest, closeModal }), [closeModal]);
  const data = request?.data;

  return (
    <ModalContext.Provider value={value}>
      {children}
      <ArtistDialog open={request?.type === 'artist'} artist={data?.artist ?? null} onClose={closeModal} />
      <ContactDialog open={request?.type === 'contact'} contact={data?.contact ?? null} onClose={closeModal} />
      <VendorDialog open={request?.type === 'vendor'} vendor={data?.vendor ?? null} onClose={closeModal} />
      <TaskDialog open={request?.type === 'task'} task={data?.task ?? null} onClose={closeModal} />
      <ProjectDialog open={request?.type === 'project'} project={data?.project ?? null} onClose={closeModal} />
    </ModalContext.Provider>
  );
}

export function useModal(): ModalValue {
  const value = useContext(ModalContext);
  if (!value) throw new Error('useModal must be inside ModalProvider');
  return value;
}
