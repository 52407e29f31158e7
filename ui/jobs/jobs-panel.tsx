// The jobs panel beside the content area; shows nothing until the jobs work lands.
export function JobsPanel(_props: { open: boolean; onClose: () => void }) {
  return null;
}
