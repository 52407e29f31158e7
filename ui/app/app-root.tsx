import { useEffect, useState } from 'react';
import { BackupService, ConfigService, DataService, quitApplication } from '../api/client';
import { makeFolder, openDialog } from '../api/host-operations';
import { LoadingState } from '../kit/feedback';
import { AudioPlayerProvider } from '../player/audio-player-provider';
import { JobsProvider } from '../jobs/jobs-provider';
import { StoredOrDesktopTheme, ThemeProvider } from '../theme/theme-provider';
import { DatabaseCorruptedDialog } from './database-corrupted-dialog';
import { LibraryMissingDialog } from './library-missing-dialog';
import { databasePathFor } from './database-path';
import { checkStartup, type StartupCheckRun } from './startup-check';
import { LibraryPathProvider } from '../shell/library-path';
import { AppFrame } from './frame';
import { ModalProvider } from './dialogs';
import { SetupWizard } from './setup-wizard';
import { KeptListsProvider } from '../shell/kept-lists';
import { TabProvider } from '../shell/tabs';

export { databasePathFor };

// The start page's first script begins the check, so the host's answers overlap the loading of
// the rest; a check that has ended by the first drawing is drawn at once, with no loading state.
export function AppRoot({ startupCheck }: { startupCheck?: StartupCheckRun }) {
  const settled = startupCheck?.result ?? null;
  const [loading, setLoading] = useState(settled === null);
  const [setupComplete, setSetupComplete] = useState(settled?.setupComplete ?? false);
  const [databaseCorrupted, setDatabaseCorrupted] = useState(settled?.databaseCorrupted ?? false);
  const [restoring, setRestoring] = useState(false);
  const [restoreError, setRestoreError] = useState('');
  const [libraryPath, setLibraryPath] = useState(settled?.libraryPath ?? '');
  const [startupError, setStartupError] = useState(settled?.error ?? '');
  const [libraryMissing, setLibraryMissing] = useState(settled?.libraryMissing ?? false);

  useEffect(() => {
    if (settled) return;
    void (startupCheck?.found ?? checkStartup()).then((found) => {
      setLibraryPath(found.libraryPath);
      setDatabaseCorrupted(found.databaseCorrupted);
      setLibraryMissing(found.libraryMissing);
      setStartupError(found.error);
      setSetupComplete(found.setupComplete);
      setLoading(false);
    });
    // Once per start: the check is not run again when the page draws again.
  }, []);

  const restore = async () => {
    setRestoring(true);
    setRestoreError('');
    try {
      await BackupService.restore();
      setDatabaseCorrupted(false);
      setSetupComplete(true);
    } catch (error) {
      setRestoreError(`Restore failed: ${String(error)}`);
    } finally {
      setRestoring(false);
    }
  };

  // Each recovery of a missing library ends in the application or stays in the dialog saying why.
  const recover = async (attempt: () => Promise<boolean>) => {
    setRestoring(true);
    setRestoreError('');
    try {
      if (await attempt()) {
        setLibraryMissing(false);
        setSetupComplete(true);
      }
    } catch (error) {
      setRestoreError(error instanceof Error ? error.message : String(error));
    } finally {
      setRestoring(false);
    }
  };

  const restoreMissing = () =>
    recover(async () => {
      try {
        await BackupService.restore();
      } catch (error) {
        throw new Error(`Restore failed: ${String(error)}`);
      }
      return true;
    });

  // Another folder becomes the library only once a library has opened there.
  const chooseFolder = () =>
    recover(async () => {
      const chosen = await openDialog({ directory: true, defaultPath: libraryPath });
      if (typeof chosen !== 'string') return false;
      const opened = await DataService.init(databasePathFor(chosen), '', true);
      if (opened.missing) throw new Error(`No library file was found at ${databasePathFor(chosen)} either.`);
      if (opened.corrupted) throw new Error(`The library at ${databasePathFor(chosen)} could not be opened; it may be damaged.`);
      await ConfigService.completeSetup(chosen);
      setLibraryPath(chosen);
      return true;
    });

  const createEmpty = () =>
    recover(async () => {
      await makeFolder(libraryPath);
      const opened = await DataService.init(databasePathFor(libraryPath), '');
      if (opened.corrupted) throw new Error(`The library at ${databasePathFor(libraryPath)} could not be opened; it may be damaged.`);
      return true;
    });

  // Closing the window is not granted to the page, so Quit ends the application itself.
  const quit = () => {
    quitApplication().catch((error: unknown) => console.error('Failed to quit:', error));
  };

  if (loading) return <LoadingState className="h-screen" />;

  if (libraryMissing) {
    return (
      <ThemeProvider key="recovery">
        <LibraryMissingDialog
          databasePath={databasePathFor(libraryPath)}
          busy={restoring}
          error={restoreError}
          onRestore={() => void restoreMissing()}
          onChooseFolder={() => void chooseFolder()}
          onCreateEmpty={() => void createEmpty()}
          onQuit={quit}
        />
      </ThemeProvider>
    );
  }

  if (databaseCorrupted) {
    return (
      // Keyed apart from the application's own provider: the application reads the
      // settings afresh once the restored database is open.
      <ThemeProvider key="recovery">
        <DatabaseCorruptedDialog
          restoring={restoring}
          restoreError={restoreError}
          onRestore={() => void restore()}
          onQuit={quit}
        />
      </ThemeProvider>
    );
  }

  if (setupComplete) {
    return (
      <LibraryPathProvider path={libraryPath}>
        <ThemeProvider key="application">
          <TabProvider>
            <KeptListsProvider>
              <ModalProvider>
                <AudioPlayerProvider>
                  <JobsProvider>
                    <AppFrame />
                  </JobsProvider>
                </AudioPlayerProvider>
              </ModalProvider>
            </KeptListsProvider>
          </TabProvider>
        </ThemeProvider>
      </LibraryPathProvider>
    );
  }

  return (
    <StoredOrDesktopTheme>
      <SetupWizard
        startupError={startupError}
        onComplete={(chosenLibrary) => {
          setLibraryPath(chosenLibrary);
          setSetupComplete(true);
        }}
      />
    </StoredOrDesktopTheme>
  );
}
