import { X } from 'lucide-react';
import type { ReactNode } from 'react';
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
import { AlertInView } from '../kit/feedback';

// The label of a workspace section with its actions on the right.
export function SectionHeading({ title, children }: { title: string; children?: ReactNode }) {
  return (
    <div className="flex items-center justify-between gap-2">
      <h2 className="text-sm font-semibold">{title}</h2>
      <div className="flex items-center gap-1">{children}</div>
    </div>
  );
}

// What went wrong with a button that has no view of its own to say it.
export function DismissibleWarning({ text, onDismiss }: { text: string; onDismiss: () => void }) {
  return (
    <AlertInView
      variant="warning"
      className="dark:border-yellow-700/60 dark:bg-yellow-900/40"
      text={text}
      action={
        <button
          type="button"
          aria-label="Dismiss"
          className="rounded-sm p-0.5 text-muted-foreground hover:text-foreground"
          onClick={onDismiss}
        >
          <X className="h-3 w-3" />
        </button>
      }
    />
  );
}

// A section with nothing in it yet, and the link that adds the first entry.
export function EmptyBox({
  icon,
  text,
  action,
  onAction,
}: {
  icon?: ReactNode;
  text: string;
  action: string;
  onAction: () => void;
}) {
  return (
    <div className="flex items-center justify-center gap-2 rounded-lg border border-dashed px-4 py-6 text-xs text-muted-foreground">
      {icon}
      <span>{text}</span>
      <Button variant="link" size="sm" className="h-auto px-0" onClick={onAction}>
        {action}
      </Button>
    </div>
  );
}

// Asks before a delete; Cancel, Escape and Delete all close it, and only Delete deletes.
export function ConfirmDelete({
  open,
  title,
  text,
  onCancel,
  onDelete,
}: {
  open: boolean;
  title: string;
  text: string;
  onCancel: () => void;
  onDelete: () => void;
}) {
  return (
    <AlertDialog open={open} onOpenChange={(next) => !next && onCancel()}>
      <AlertDialogContent>
        <AlertDialogHeader>
          <AlertDialogTitle>{title}</AlertDialogTitle>
          <AlertDialogDescription>{text}</AlertDialogDescription>
        </AlertDialogHeader>
        <AlertDialogFooter>
          <AlertDialogCancel>Cancel</AlertDialogCancel>
          <AlertDialogAction variant="destructive" onClick={onDelete}>
            Delete
          </AlertDialogAction>
        </AlertDialogFooter>
      </AlertDialogContent>
    </AlertDialog>
  );
}
