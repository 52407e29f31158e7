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

interface DatabaseCorruptedDialogProps {
  restoring: boolean;
  restoreError: string;
  onRestore: () => void;
  onQuit: () => void;
}

// Always open: neither Escape nor a click outside dismisses it.
export function DatabaseCorruptedDialog({ restoring, restoreError, onRestore, onQuit }: DatabaseCorruptedDialogProps) {
  return (
    <div className="h-screen w-screen bg-background">
      <AlertDialog open>
        <AlertDialogContent onEscapeKeyDown={(event) => event.preventDefault()}>
          <AlertDialogHeader>
            <AlertDialogTitle>Database Corrupted</AlertDialogTitle>
            <AlertDialogDescription>
              The Nubo database could not be opened — it may be corrupted. You can restore from the most recent
              backup, or quit and investigate manually.
            </AlertDialogDescription>
            {restoreError && <p className="text-xs text-destructive-text">{restoreError}</p>}
          </AlertDialogHeader>
          <AlertDialogFooter>
            <AlertDialogCancel onClick={onQuit}>Quit</AlertDialogCancel>
            <AlertDialogAction
              disabled={restoring}
              onClick={(event) => {
                // The dialog stays until the restore has succeeded.
                event.preventDefault();
                onRestore();
              }}
            >
              {restoring ? 'Restoring…' : 'Restore from Backup'}
            </AlertDialogAction>
          </AlertDialogFooter>
        </AlertDialogContent>
      </AlertDialog>
    </div>
  );
}
