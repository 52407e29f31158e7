import { useEffect, useState } from 'react';
import { BackupService, ConfigService, DataService, quitApplication } from '../api/client';
import { LoadingState } from '../kit/feedback';
import { AudioPlayerProvider } from '../player/audio-player-provider';
import { JobsProvider } from '../jobs/jobs-provider';
import { ThemeProvider } from '../theme/theme-provider';
import { DatabaseCorruptedDialog } from './database-corrupted-dialog';
import { databasePathFor } from './database-path';
import { LibraryPathProvider } from '../shell/library-path';
import { AppFrame } from './frame';
import { ModalProvider } from './dialogs';
import { SetupWizard } from './setup-wizard';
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

  useEffect(() => {
    const check = async () => {
      try {
        const config = await ConfigService.load();
        setLibraryPath(config.library_path);
        if (config.setup_complete) {
          const opened = await DataService.init(databasePathFor(config.library_path), '');
          if (opened.corrupted) {
            setDatabaseCorrupted(true);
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

  // Closing the window is not granted to the page, so Quit ends the application itself.
  const quit = () => {
    quitApplication().catch((error: unknown) => console.error('Failed to quit:', error));
  };

  if (loading) return <LoadingState className="h-screen" />;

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
            <ModalProvider>
              <AudioPlayerProvider>
                <JobsProvider>
                  <AppFrame />
                </JobsProvider>
              </AudioPlayerProvider>
            </ModalProvider>
          </TabProvider>
        </ThemeProvider>
      </LibraryPathProvider>
    );
  }

  return (
    <SetupWizard
      startupError={startupError}
      onComplete={(chosenLibrary) => {
        setLibraryPath(chosenLibrary);
        setSetupComplete(true);
      }}
    />
  );
}
