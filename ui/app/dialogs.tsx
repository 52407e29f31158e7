import { lazy, Suspense, useState, type ComponentType, type LazyExoticComponent, type ReactNode } from 'react';
import { ModalHost, type ModalDialogs, type ModalRequest } from '../shell/modal-host';

type Kind = ModalRequest['type'];
interface DialogProps {
  open: boolean;
  data: ModalRequest['data'];
  onClose: (saved?: boolean) => void;
}

// A dialog whose code loads the first time its kind is asked for, so the first script stays small.
const later = (load: () => Promise<ComponentType<DialogProps>>): LazyExoticComponent<ComponentType<DialogProps>> =>
  lazy(() => load().then((dialog) => ({ default: dialog })));

const dialogs: Record<Kind, LazyExoticComponent<ComponentType<DialogProps>>> = {
  artist: later(() =>
    import('../people/artist-dialog').then(({ ArtistDialog }) => ({ open, data, onClose }: DialogProps) => (
      <ArtistDialog open={open} artist={data?.artist ?? null} onClose={onClose} />
    )),
  ),
  contact: later(() =>
    import('../people/contact-dialog').then(({ ContactDialog }) => ({ open, data, onClose }: DialogProps) => (
      <ContactDialog open={open} contact={data?.contact ?? null} onClose={onClose} />
    )),
  ),
  vendor: later(() =>
    import('../people/vendor-dialog').then(({ VendorDialog }) => ({ open, data, onClose }: DialogProps) => (
      <VendorDialog open={open} vendor={data?.vendor ?? null} onClose={onClose} />
    )),
  ),
  task: later(() =>
    import('../tasks/task-dialog').then(({ TaskDialog }) => ({ open, data, onClose }: DialogProps) => (
      <TaskDialog open={open} task={data?.task ?? null} onClose={onClose} />
    )),
  ),
  project: later(() =>
    import('../projects/project-dialog').then(({ ProjectDialog }) => ({ open, data, onClose }: DialogProps) => (
      <ProjectDialog open={open} project={data?.project ?? null} onClose={onClose} />
    )),
  ),
  release: later(() =>
    import('../releases/release-wizard').then(({ ReleaseWizard }) => ({ open, data, onClose }: DialogProps) => (
      <ReleaseWizard open={open} projectId={data?.project?.id ?? ''} onClose={onClose} />
    )),
  ),
};

// Every form dialog a view may ask the shell for, shown when its request is the open one. A kind
// asked for once stays mounted, closed, as it would be had it come with the first script.
const ApplicationDialogs: ModalDialogs = ({ request, onClose }) => {
  const [asked, setAsked] = useState<readonly Kind[]>([]);
  if (request && !asked.includes(request.type)) setAsked([...asked, request.type]);
  return (
    <>
      {asked.map((kind) => {
        const Dialog = dialogs[kind];
        // A boundary each, so one dialog's code on its way hides no other.
        return (
          <Suspense key={kind} fallback={null}>
            <Dialog open={request?.type === kind} data={request?.data} onClose={onClose} />
          </Suspense>
        );
      })}
    </>
  );
};

// The shell's modal host with the application's dialogs.
export function ModalProvider({ children }: { children: ReactNode }) {
  return <ModalHost dialogs={ApplicationDialogs}>{children}</ModalHost>;
}
