import type { Contact } from '../api/types';

export interface ContactDialogProps {
  open: boolean;
  contact: Contact | null;
  onClose: (saved: boolean) => void;
}

// Filled in with its own view's work; shows nothing until then.
export function ContactDialog(_props: ContactDialogProps) {
  return null;
}
