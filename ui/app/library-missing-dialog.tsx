import {
  AlertDialog,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
} from '../kit/alert-dialog';
import { Button } from '../kit/button';

interface LibraryMissingDialogProps {
  databasePath: string;
  busy: boolean;
  error: string;
  onRestore: () => void;
  onChooseFolder: () => void;
  onCreateEmpty: () => void;
  onQuit: () => void;
}

// Always open: neither Escape nor a click outside dismisses it, and nothing
// is created until the user asks for a new library.
export function LibraryMissingDialog({
  databasePath,
  busy,
  error,
  onRestore,
  onChooseFolder,
  onCreateEmpty,
  onQuit,
}: LibraryMissingDialogProps) {
  return (
    <div className="h-screen w-screen bg-background">
      <AlertDialog open>
        <AlertDialogContent onEscapeKeyDown={(event) => event.preventDefault()}>
          <AlertDialogHeader>
            <AlertDialogTitle>Library Not Found</AlertDialogTitle>
            <AlertDialogDescription>
              The library file was not found at{' '}
              <span className="select-text break-all font-mono text-foreground">{databasePath}</span>, or it is empty.
              If you moved the library folder, choose where it is now. You can also restore the most recent backup,
              or start a new, empty library in its place.
            </AlertDialogDescription>
            {error && <p className="select-text text-xs text-destructive-text">{error}</p>}
          </AlertDialogHeader>
          <AlertDialogFooter className="sm:flex-wrap">
            <AlertDialogCancel onClick={onQuit}>Quit</AlertDialogCancel>
            <Button variant="outline" disabled={busy} onClick={onCreateEmpty}>
              Create Empty Library
            </Button>
            <Button variant="outline" disabled={busy} onClick={onChooseFolder}>
              Choose Another Folder
            </Button>
            <Button disabled={busy} onClick={onRestore}>
              {busy ? 'Working…' : 'Restore from Backup'}
            </Button>
          </AlertDialogFooter>
        </AlertDialogContent>
      </AlertDialog>
    </div>
  );
}
