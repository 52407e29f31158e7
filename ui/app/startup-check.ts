import { ConfigService, DataService } from '../api/client';
import { databasePathFor } from './database-path';

// What the start-up found: the configuration read and, for a library set up before, its opening.
export interface StartupCheck {
  libraryPath: string;
  setupComplete: boolean;
  databaseCorrupted: boolean;
  libraryMissing: boolean;
  error: string;
}

export async function checkStartup(): Promise<StartupCheck> {
  const found: StartupCheck = {
    libraryPath: '',
    setupComplete: false,
    databaseCorrupted: false,
    libraryMissing: false,
    error: '',
  };
  try {
    const config = await ConfigService.load();
    found.libraryPath = config.library_path;
    if (config.setup_complete) {
      // The library was set up before, so its file must be there: a new one is made only on request.
      const opened = await DataService.init(databasePathFor(config.library_path), '', true);
      if (opened.corrupted) return { ...found, databaseCorrupted: true };
      if (opened.missing) return { ...found, libraryMissing: true };
    }
    return { ...found, setupComplete: config.setup_complete };
  } catch (error) {
    console.error('Failed to check initialization:', error);
    // A library set up before may be behind this; the wizard says why it is shown.
    return { ...found, error: String(error) };
  }
}

// A check under way, and what it found once it has: the root draws straight from a check
// that ended before its first drawing.
export interface StartupCheckRun {
  found: Promise<StartupCheck>;
  result: StartupCheck | null;
}

export function beginStartupCheck(): StartupCheckRun {
  const run: StartupCheckRun = { found: checkStartup(), result: null };
  void run.found.then((found) => {
    run.result = found;
  });
  return run;
}
