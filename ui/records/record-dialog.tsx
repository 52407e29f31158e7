import { useEffect, useState, type KeyboardEvent, type ReactNode } from 'react';
import { Button } from '../kit/button';
import { cn } from '../kit/cn';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '../kit/dialog';
import { failureReason, saveFailedText } from '../api/failure';
import { AlertInView } from '../kit/feedback';

// Optional texts go only when not empty; a text of spaces is not empty and goes as typed.
export function given<K extends string>(form: Record<K, string>, keys: readonly K[]): Partial<Record<K, string>> {
  const present: Partial<Record<K, string>> = {};
  for (const key of keys) if (form[key] !== '') present[key] = form[key];
  return present;
}

// What an edit sends: the non-empty fields, and as empty texts the fields the user cleared,
// so they are stored cleared; a field empty before and after is left out.
export function edited<K extends string>(
  form: Record<K, string>,
  keys: readonly K[],
  stored: Partial<Record<K, string | null>>,
): Partial<Record<K, string>> {
  const fields = given(form, keys);
  for (const key of keys) if (form[key] === '' && (stored[key] ?? '') !== '') fields[key] = '';
  return fields;
}

// Contacts and vendors need a name and a type.
export function namedTypeRefusal(name: string, type: string): string | null {
  if (name.trim() === '') return 'Name is required';
  if (type === '') return 'Type is required';
  return null;
}

// Enter in a single-line field saves, as the primary button does.
export const enterSaves = (save: () => void) => (event: KeyboardEvent<HTMLInputElement>) => {
  if (event.key !== 'Enter' || event.defaultPrevented) return;
  event.preventDefault();
  save();
};

// Form state of a record dialog: filled when it opens or its record changes; one save at a time.
export function useRecordForm<K extends string>(open: boolean, recordId: string | undefined, fill: () => Record<K, string>) {
  const [form, setForm] = useState(fill);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState('');

  useEffect(() => {
    if (!open) return;
    setForm(fill());
    setError('');
    // Filled again only when it opens or its record changes, not on every new copy of the record.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open, recordId]);

  const set = (key: K) => (value: string) => setForm((current) => ({ ...current, [key]: value }));
  const text = (key: K) => ({
    value: form[key],
    onChange: (event: { target: { value: string } }) => set(key)(event.target.value),
  });

  // A refusal text stops before anything is sent; a failed command shows why it failed.
  const submit = async (refusal: string | null, action: () => Promise<void>) => {
    if (saving) return;
    if (refusal) {
      setError(refusal);
      return;
    }
    setSaving(true);
    setError('');
    try {
      await action();
    } catch (failure) {
      console.error(failureReason(failure));
      setError(saveFailedText(failure));
    } finally {
      setSaving(false);
    }
  };

  return { form, set, text, saving, error, submit };
}

interface RecordDialogProps {
  open: boolean;
  wide?: boolean;
  title: string;
  description: string;
  primary: string;
  saving: boolean;
  error: string;
  onCancel: () => void;
  onSave: () => void;
  children: ReactNode;
}

// The frame shared by the address book's dialogs: header, scrolling fields, error box, footer.
export function RecordDialog({
  open,
  wide = false,
  title,
  description,
  primary,
  saving,
  error,
  onCancel,
  onSave,
  children,
}: RecordDialogProps) {
  return (
    <Dialog open={open} onOpenChange={(next) => !next && onCancel()}>
      <DialogContent className={cn(wide ? 'max-h-[90vh] max-w-2xl' : 'max-h-[85vh] max-w-lg')}>
        <DialogHeader>
          <DialogTitle>{title}</DialogTitle>
          <DialogDescription>{description}</DialogDescription>
        </DialogHeader>
        <div className="flex flex-col gap-4 overflow-y-auto px-6 py-4">
          {children}
          {error && <AlertInView className="border-destructive/50 bg-destructive/10 text-destructive-text" text={error} />}
        </div>
        <DialogFooter>
          <Button variant="outline" disabled={saving} onClick={onCancel}>
            Cancel
          </Button>
          <Button disabled={saving} onClick={onSave}>
            {saving ? 'Saving...' : primary}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

export function SectionCaption({ children }: { children: ReactNode }) {
  return <p className="border-t pt-3 text-xs font-medium text-muted-foreground">{children}</p>;
}
