import { useVirtualizer } from '@tanstack/react-virtual';
import { Pencil, Plus, Trash2, type LucideIcon } from 'lucide-react';
import { memo, useCallback, useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import type { KeptList } from '../shell/kept-lists';
import { useModal, type ModalRequest } from '../shell/modal-host';
import { useTabs } from '../shell/tabs';
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
} from '../kit/alert-dialog';
import { Button } from '../kit/button';
import { LoadingState } from '../kit/feedback';
import { CellText, Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from '../kit/table';

interface Named {
  id: string;
  name: string;
}

export interface Column<R> {
  header: string;
  cell: (record: R) => ReactNode;
  className?: string;
  // Free text that may hold a long name, or a value that reads wrong broken (an address, a
  // phone number) kept on one line; other cells size by their words.
  text?: 'free' | 'whole';
}

export interface RecordListProps<R extends Named> {
  kind: 'artist' | 'contact' | 'vendor' | 'project';
  heading: string;
  line: string;
  newLabel: string;
  emptyIcon: LucideIcon;
  emptyText: string;
  emptyAction: string;
  detailRoute: string;
  deleteTitle: string;
  load: () => Promise<R[]>;
  remove: (id: string) => Promise<unknown>;
  loadFailure: string;
  deleteFailure?: string;
  columns: readonly Column<R>[];
  // Keeps the records between visits; whatever changes them says so through it.
  kept?: KeptList<R> | null;
}

// A text split at its commas, each piece trimmed.
export const pieces = (text: string | null | undefined) => (text ? text.split(',').map((piece) => piece.trim()) : []);

export function Chips({ items }: { items: readonly string[] }) {
  return (
    <div className="flex flex-wrap gap-1">
      {items.map((item, index) => (
        <span key={index} className="rounded-md bg-muted px-1.5 py-0.5 text-xs">
          {item}
        </span>
      ))}
    </div>
  );
}

// The first few pieces of a list text as chips, or a dash.
export function ChipsOrDash({ text, count }: { text: string | null | undefined; count: number }) {
  const items = pieces(text).slice(0, count);
  return items.length > 0 ? <Chips items={items} /> : <>—</>;
}

// The list pages of projects and the address book: a table of every record, with creating, editing and deleting.
export function RecordList<R extends Named>(props: RecordListProps<R>) {
  const { kind, load: loadRecords, remove, detailRoute, kept } = props;
  const { openTab, closeTabsForEntity } = useTabs();
  const { openModal } = useModal();
  const [records, setRecords] = useState<R[]>(() => kept?.records ?? []);
  const [loading, setLoading] = useState(() => !kept?.records);
  const [toDelete, setToDelete] = useState<string | null>(null);
  // Reads may overlap (a change while one is on its way): only the latest one's records count.
  const reads = useRef(0);

  const load = useCallback(async () => {
    const read = ++reads.current;
    try {
      const loaded = await loadRecords();
      if (read !== reads.current) return;
      kept?.keep(loaded);
      setRecords(loaded);
    } catch (error) {
      console.error(props.loadFailure, error);
    } finally {
      if (read === reads.current) setLoading(false);
    }
    // The loader, its message and its kept list are fixed for each page.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEffect(() => {
    if (!kept?.records) void load();
    return kept?.onChange(() => void load());
  }, [load, kept]);

  const openDialog = (record?: R) =>
    openModal({
      type: kind,
      data: record ? ({ [kind]: record } as ModalRequest['data']) : undefined,
      // A kept list hears of the save through its own change.
      onRefresh: kept ? undefined : () => void load(),
    });
  const openRecord = (record: R) => openTab({ type: 'detail', route: detailRoute, title: record.name, data: { ...record } as Record<string, unknown> });

  const deleteRecord = async (id: string) => {
    try {
      await remove(id);
    } catch (error) {
      if (props.deleteFailure) console.error(props.deleteFailure, error);
      return;
    }
    closeTabsForEntity(detailRoute, id);
    await load();
    setToDelete(null);
  };

  if (loading) return <LoadingState />;

  const EmptyIcon = props.emptyIcon;
  const recordToDelete = records.find((record) => record.id === toDelete);

  return (
    <div className="flex flex-col gap-4 p-6">
      <div className="flex items-start justify-between gap-4">
        <div>
          <h1 className="text-xl font-semibold">{props.heading}</h1>
          <p className="text-xs text-muted-foreground">{props.line}</p>
        </div>
        <Button size="sm" onClick={() => openDialog()}>
          <Plus className="h-3.5 w-3.5" aria-hidden="true" />
          {props.newLabel}
        </Button>
      </div>

      {records.length === 0 ? (
        <div className="flex flex-col items-center gap-2 rounded-lg border px-6 py-12 text-center">
          <EmptyIcon className="h-8 w-8 text-muted-foreground" aria-hidden="true" />
          <p className="text-sm text-muted-foreground">{props.emptyText}</p>
          <Button variant="link" onClick={() => openDialog()}>
            {props.emptyAction}
          </Button>
        </div>
      ) : (
        <div className="rounded-lg border">
          <Table>
            <TableHeader>
              <TableRow>
                {props.columns.map((column, index) => (
                  <TableHead key={index} className={column.className}>
                    {column.header}
                  </TableHead>
                ))}
                <TableHead className="text-right">Actions</TableHead>
              </TableRow>
            </TableHeader>
            <RecordRows records={records} columns={props.columns} onOpen={openRecord} onEdit={openDialog} onDelete={setToDelete} />
          </Table>
        </div>
      )}

      <AlertDialog open={toDelete !== null} onOpenChange={(open) => !open && setToDelete(null)}>
        <AlertDialogContent>
          <AlertDialogHeader>
            <AlertDialogTitle>{props.deleteTitle}</AlertDialogTitle>
            <AlertDialogDescription>
              Are you sure you want to delete <strong>{recordToDelete?.name}</strong>? This cannot be undone.
            </AlertDialogDescription>
          </AlertDialogHeader>
          <AlertDialogFooter>
            <AlertDialogCancel>Cancel</AlertDialogCancel>
            <AlertDialogAction variant="destructive" onClick={() => toDelete !== null && void deleteRecord(toDelete)}>
              Delete
            </AlertDialogAction>
          </AlertDialogFooter>
        </AlertDialogContent>
      </AlertDialog>
    </div>
  );
}

interface RecordRowsProps<R extends Named> {
  records: R[];
  columns: readonly Column<R>[];
  onOpen: (record: R) => void;
  onEdit: (record: R) => void;
  onDelete: (id: string) => void;
}

// A row's height before it is measured: one line of text in the table's padding.
const estimatedRowHeight = 41;

// The view's scroll box: the nearest ancestor beyond the table's own sideways scroller that scrolls.
function scrollBoxOf(body: HTMLElement | null): HTMLElement | null {
  const sideways = body?.closest('table')?.parentElement;
  for (let box = sideways?.parentElement ?? null; box; box = box.parentElement) {
    const { overflowY } = getComputedStyle(box);
    if (overflowY === 'auto' || overflowY === 'scroll') return box;
  }
  return null;
}

// Draws only the rows in view of the scroll box around the list, so ten thousand records
// draw as fast as a screenful.
function RecordRows<R extends Named>({ records, columns, onOpen, onEdit, onDelete }: RecordRowsProps<R>) {
  const body = useRef<HTMLTableSectionElement>(null);
  // Found and measured once the rows are laid out, and handed to the list before it first looks
  // at its box: kept in state they would cost a render and a layout of their own before the paint.
  const scrollBox = useRef<HTMLElement | null>(null);
  const margin = useRef(0);
  // Declared before the list, so it runs before the list's own effects, which read the box and the margin.
  useLayoutEffect(() => {
    const box = scrollBoxOf(body.current);
    scrollBox.current = box;
    if (box && body.current) {
      margin.current = body.current.getBoundingClientRect().top - box.getBoundingClientRect().top + box.scrollTop;
      virtualizer.setOptions({ ...virtualizer.options, scrollMargin: margin.current });
    }
    // Measured once: the heading above the rows keeps its height.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  const virtualizer = useVirtualizer({
    count: records.length,
    getScrollElement: () => scrollBox.current,
    estimateSize: () => estimatedRowHeight,
    overscan: 4,
    scrollMargin: margin.current,
    // A row laid out has a height; none means nothing is laid out (jsdom), so the estimate stands.
    measureElement: (row) => row.getBoundingClientRect().height || estimatedRowHeight,
    // Rows come with the render that brings the records, not a frame later once the box is measured.
    initialRect: { width: window.innerWidth, height: window.innerHeight },
  });
  const items = virtualizer.getVirtualItems();
  const top = margin.current;
  const before = (items[0]?.start ?? top) - top;
  const after = virtualizer.getTotalSize() - ((items.at(-1)?.end ?? top) - top);
  return (
    <TableBody ref={body}>
      {before > 0 && <tr aria-hidden="true" style={{ height: before }} />}
      {items.map((item) => {
        const record = records[item.index]!;
        return (
          <RecordRow
            key={record.id}
            index={item.index}
            measure={virtualizer.measureElement}
            record={record}
            columns={columns}
            onOpen={onOpen}
            onEdit={onEdit}
            onDelete={onDelete}
          />
        );
      })}
      {after > 0 && <tr aria-hidden="true" style={{ height: after }} />}
    </TableBody>
  );
}

interface RecordRowProps<R extends Named> {
  index: number;
  measure: (row: HTMLTableRowElement | null) => void;
  record: R;
  columns: readonly Column<R>[];
  onOpen: (record: R) => void;
  onEdit: (record: R) => void;
  onDelete: (id: string) => void;
}

// Drawn again only when its own record or place changes, not on every scroll.
const RecordRow = memo(function RecordRow<R extends Named>({
  index,
  measure,
  record,
  columns,
  onOpen,
  onEdit,
  onDelete,
}: RecordRowProps<R>) {
  return (
    <TableRow ref={measure} data-index={index} onClick={() => onOpen(record)}>
      {columns.map((column, position) => (
        <TableCell key={position} className={column.className}>
          {column.text ? <CellText whole={column.text === 'whole'}>{column.cell(record)}</CellText> : column.cell(record)}
        </TableCell>
      ))}
      {/* The row opens the record; nothing inside the actions does. */}
      <TableCell className="text-right" onClick={(event) => event.stopPropagation()}>
        <div className="flex justify-end gap-1">
          <Button variant="ghost" size="icon" aria-label="Edit" onClick={() => onEdit(record)}>
            <Pencil className="h-3.5 w-3.5" aria-hidden="true" />
          </Button>
          <Button variant="ghost" size="icon" aria-label="Delete" onClick={() => onDelete(record.id)}>
            <Trash2 className="h-3.5 w-3.5 text-destructive-text" aria-hidden="true" />
          </Button>
        </div>
      </TableCell>
    </TableRow>
  );
}) as <R extends Named>(props: RecordRowProps<R>) => ReactNode;
