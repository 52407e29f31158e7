import { ExternalLink, Pencil } from 'lucide-react';
import { useCallback, useEffect, useState, type ReactNode } from 'react';
import { errorText } from '../api/failure';
import { openWithDefaultProgram } from '../api/host-operations';
import { Button } from '../kit/button';
import { useTabs } from '../shell/tabs';

// The back end's answer for an id that names no row: the record was deleted elsewhere.
export const recordGone = (failure: unknown) => errorText(failure) === 'Query returned no rows';

// A detail page shows its tab's copy first, then the stored record; a failed read keeps what is shown.
// Another tab of the same kind starts the page again from that tab's copy.
export function useDetailRecord<R extends { id: string }>(data: R, read: (id: string) => Promise<R>) {
  const [record, setRecord] = useState<R>(data);
  const [gone, setGone] = useState(false);
  const reload = useCallback(
    () =>
      read(data.id).then(setRecord, (failure: unknown) => {
        if (recordGone(failure)) setGone(true);
      }),
    // The reader is fixed for each page.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [data.id],
  );
  useEffect(() => {
    setRecord(data);
    setGone(false);
    void reload();
    // Only another record starts again; a new copy of the same one does not.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [data.id]);
  return { record, setRecord, reload, gone };
}

// In place of a record deleted elsewhere: nothing to show or change, only the tab to close.
export function RecordGone({ what, route, id }: { what: string; route: string; id: string }) {
  const { closeTabsForEntity } = useTabs();
  return (
    <div role="status" className="flex flex-col items-center gap-3 p-10 text-center">
      <p className="text-sm font-medium">This {what} no longer exists.</p>
      <p className="text-xs text-muted-foreground">It was deleted from the library, so there is nothing here to show or change.</p>
      <Button variant="outline" size="sm" onClick={() => closeTabsForEntity(route, id)}>
        Close Tab
      </Button>
    </div>
  );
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
      <div className="flex min-w-0 items-center gap-4">
        {leading}
        <div className="flex min-w-0 flex-col gap-1">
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
