import type { Vendor } from '../api/types';

export interface VendorDialogProps {
  open: boolean;
  vendor: Vendor | null;
  onClose: (saved: boolean) => void;
}

// Filled in with its own view's work; shows nothing until then.
export function VendorDialog(_props: VendorDialogProps) {
  return null;
}
