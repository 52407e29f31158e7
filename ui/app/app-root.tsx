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
import { LibraryPathProvider } from '../shell/library-path';
import { AppFrame } from './frame';
import { ModalProvider } from './dialogs';
import { SetupWizard } from './setup-wizard';
import { KeptListsProvider } from '../shell/kept-lists';
import { TabProvider } from '../shell/tabs';

export { databasePathFor };

export function AppRoot() {
  const [loading, setLoading] = useState(true);
  const [setupComplete, setSetupComplete] = useState(false);
  const [databaseCorrupted, setDatabaseCorrupted] = useState(false);
  const [restoring, setRestoring] = useState(false);
  const [restoreError, setRestoreError] = useState('');
  const [libraryPath, setLibraryPath] = useState('');
  const [startupError, setStartupError] = useState('');
  const [libraryMissing, setLibraryMissing] = useState(false);

  useEffect(() => {
    const check = async () => {
      try {
        const config = await ConfigService.load();
        setLibraryPath(config.library_path);
        if (config.setup_complete) {
          // The library was set up before, so its file must be there: a new one is made only on request.
          const opened = await DataService.init(databasePathFor(config.library_path), '', true);
          if (opened.corrupted) {
            setDatabaseCorrupted(true);
            return;
          }
          if (opened.missing) {
            setLibraryMissing(true);
            return;
          }
        }
        setSetupComplete(config.setup_complete);
      } catch (error) {
        console.error('Failed to check initialization:', error);
        // A library set up before may be behind this; the wizard says why it is shown.
        setStartupError(String(error));
        setSetupComplete(false);
      } finally {
        setLoading(false);
      }
    };
    void check();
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
