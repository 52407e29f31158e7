import type { ReactNode } from 'react';
import { ArtistDialog } from '../people/artist-dialog';
import { ContactDialog } from '../people/contact-dialog';
import { VendorDialog } from '../people/vendor-dialog';
import { ProjectDialog } from '../projects/project-dialog';
import { ReleaseWizard } from '../releases/release-wizard';
import { ModalHost, type ModalDialogs } from '../shell/modal-host';
import { TaskDialog } from '../tasks/task-dialog';

// Every form dialog a view may ask the shell for, shown when its request is the open one.
const ApplicationDialogs: ModalDialogs = ({ request, onClose }) => {
  const data = request?.data;
  return (
    <>
      <ArtistDialog open={request?.type === 'artist'} artist={data?.artist ?? null} onClose={onClose} />
      <ContactDialog open={request?.type === 'contact'} contact={data?.contact ?? null} onClose={onClose} />
      <VendorDialog open={request?.type === 'vendor'} vendor={data?.vendor ?? null} onClose={onClose} />
      <TaskDialog open={request?.type === 'task'} task={data?.task ?? null} onClose={onClose} />
      <ProjectDialog open={request?.type === 'project'} project={data?.project ?? null} onClose={onClose} />
      <ReleaseWizard open={request?.type === 'release'} projectId={data?.project?.id ?? ''} onClose={onClose} />
    </>
  );
};

// The shell's modal host with the application's dialogs.
export function ModalProvider({ children }: { children: ReactNode }) {
  return <ModalHost dialogs={ApplicationDialogs}>{children}</ModalHost>;
}
