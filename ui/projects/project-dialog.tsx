import type { Project } from '../api/types';

export interface ProjectDialogProps {
  open: boolean;
  project: Project | null;
  onClose: (saved: boolean) => void;
}

// Filled in with its own view's work; shows nothing until then.
export function ProjectDialog(_props: ProjectDialogProps) {
  return null;
}
