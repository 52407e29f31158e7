import { ExternalLink, Pencil } from 'lucide-react';
import { useCallback, useEffect, useState, type ReactNode } from 'react';
import { openWithDefaultProgram } from '../api/host-operations';
import { Button } from '../kit/button';

// A detail page shows its tab's copy first, then the stored record; a failed read keeps what is shown.
// Another tab of the same kind starts the page again from that tab's copy.
export function useDetailRecord<R extends { id: string }>(data: R, read: (id: string) => Promise<R>) {
  const [record, setRecord] = useState<R>(data);
  const reload = useCallback(
    () => read(data.id).then(setRecord, () => {}),
    // The reader is fixed for each page.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [data.id],
  );
  useEffect(() => {
    setRecord(data);
    void reload();
    // Only another record starts again; a new copy of the same one does not.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [data.id]);
  return { record, setRecord, reload };
}

export function DetailHeader({
  leading,
  title,
  below,
  onEdit,
}: {
  leading?: ReactNode;
  title: string;
  below: ReactNode;
  onEdit: () => void;
}) {
  return (
    <div className="flex items-start justify-between gap-4">
      <div className="flex items-center gap-4">
        {leading}
        <div className="flex flex-col gap-1">
          <h1 className="text-xl font-semibold">{title}</h1>
          {below}
        </div>
      </div>
      <Button size="sm" variant="outline" onClick={onEdit}>
        <Pencil className="h-3.5 w-3.5" aria-hidden="true" />
        Edit
      </Button>
    </div>
  );
}

export function DetailSection({ label, children }: { label: string; children: ReactNode }) {
  return (
    <section className="flex flex-col gap-1">
      <h2 className="text-xs font-medium text-muted-foreground">{label}</h2>
      <div className="text-sm">{children}</div>
    </section>
  );
}

export function LongText({ text }: { text: string }) {
  return <p className="select-text whitespace-pre-wrap break-words">{text}</p>;
}

// Opens an address with the system's default program; a failure only reaches the console.
export const openAddress = (address: string) =>
  openWithDefaultProgram(address).catch((error) => console.error('Failed to open link:', error));

export function WebsiteLink({ address }: { address: string }) {
  return (
    <Button variant="link" className="h-auto p-0" onClick={() => void openAddress(address)}>
      {address}
      <ExternalLink className="h-3.5 w-3.5" aria-hidden="true" />
    </Button>
  );
}

export const addedLine = (created: string) => `Added ${new Date(created).toLocaleDateString()}`;
