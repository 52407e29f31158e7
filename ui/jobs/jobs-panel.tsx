// The jobs panel beside the content area; shows nothing until the jobs work lands.
export function JobsPanel(_props: { onClose: () => void }) {
  return null;
}
