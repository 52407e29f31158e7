// A form dialog for tests of whoever opens dialogs: says what it edits and closes with Save or Cancel.

interface StandInProps {
  open: boolean;
  onClose: (saved: boolean) => void;
  [record: string]: unknown;
}

export function standIn(kind: string) {
  return function StandInDialog(props: StandInProps) {
    if (!props.open) return null;
    const record = props[kind] as { name?: string } | null;
    return (
      <div role="dialog" aria-label={`${kind} dialog`}>
        <p>{record ? `editing ${record.name}` : `new ${kind}`}</p>
        <button onClick={() => props.onClose(true)}>Save</button>
        <button onClick={() => props.onClose(false)}>Cancel</button>
      </div>
    );
  };
}
