import type { Artist } from '../api/types';

export interface ArtistDialogProps {
  open: boolean;
  artist: Artist | null;
  onClose: (saved: boolean) => void;
}

// Filled in with its own view's work; shows nothing until then.
export function ArtistDialog(_props: ArtistDialogProps) {
  return null;
}
