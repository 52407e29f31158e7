import type { Task } from '../api/types';

export interface TaskDialogProps {
  open: boolean;
  task: Task | null;
  onClose: (saved: boolean) => void;
}

// Filled in with its own view's work; shows nothing until then.
export function TaskDialog(_props: TaskDialogProps) {
  return null;
}
