import { CheckCircle2, Folder, FolderSearch } from 'lucide-react';
import { useState, type ReactNode } from 'react';
import { ConfigService, DataService, FfmpegService, listen } from '../api/client';
import { homeDir, joinPath, makeFolder, openDialog, pathExists } from '../api/host-operations';
import type { InstallProgress } from '../api/types';
import { Alert } from '../kit/feedback';
import { Button } from '../kit/button';
import { cn } from '../kit/cn';
import { databasePathFor } from './database-path';

interface SetupWizardProps {
  // Called with the library folder once its database is open.
  onComplete: (libraryPath: string) => void;
  // Why the start-up check failed, when it did.
  startupError?: string;
}

type Step = 1 | 2 | 3;
type FfmpegState = 'untested' | 'found' | 'not-found';

const stepTitles: Record<Step, string> = { 1: 'Library Location', 2: 'Audio Processing', 3: 'Ready to Start' };

const damagedDatabase =
  'The chosen folder holds a library database (.nubo.db) that is damaged and cannot be opened. ' +
  'Choose another folder, or restore the database from a backup.';

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

// The host refuses paths outside the user's folders with "forbidden path: <path>"; say which may be used.
async function setupFailedText(failure: unknown): Promise<string> {
  const text = errorText(failure);
  if (!text.startsWith('forbidden path: ')) return `Setup failed: ${text}`;
  const home = await homeDir().catch(() => '');
  const where = home ? `your home folder (${home})` : 'your home folder';
  return `Setup failed: ${text}. Nubo may use only folders inside ${where}; choose a library location there.`;
}

// The start-up error is shown from the start, so a user whose library failed to open knows why they are here.
export function startupErrorText(error: string): string {
  return `Nubo could not open your library at start: ${error}`;
}

export function SetupWizard({ onComplete, startupError }: SetupWizardProps) {
  const [step, setStep] = useState<Step>(1);
  const [libraryPath, setLibraryPath] = useState('');
  const [ffmpeg, setFfmpeg] = useState<FfmpegState>('untested');
  const [ffmpegPath, setFfmpegPath] = useState('');
  const [installing, setInstalling] = useState(false);
  const [progress, setProgress] = useState<InstallProgress | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState(startupError ? startupErrorText(startupError) : '');

  const useDefaultLocation = async () => {
    try {
      setLibraryPath(await joinPath(await homeDir(), 'Documents', 'Nubo'));
    } catch (failure) {
      setError(`Failed to get default path: ${errorText(failure)}`);
    }
  };

  const chooseCustomLocation = async () => {
    try {
      const chosen = await openDialog({ directory: true, multiple: false, defaultPath: await homeDir() });
      if (chosen) setLibraryPath(chosen);
    } catch (failure) {
      setError(`Failed to select directory: ${errorText(failure)}`);
    }
  };

  const foundAt = (path: string) => {
    setFfmpeg('found');
    setFfmpegPath(path);
    setStep(3);
  };

  const checkFfmpeg = async () => {
    setBusy(true);
    setError('');
    try {
      if (await FfmpegService.check()) foundAt(await FfmpegService.getPath());
      else setFfmpeg('not-found');
    } catch {
      setFfmpeg('not-found');
    } finally {
      setBusy(false);
    }
  };

  const installFfmpeg = async () => {
    setInstalling(true);
    setError('');
    setProgress({ stage: 'Starting…', percent: 0 });
    const stopListening = listen('ffmpeg_install_progress', setProgress);
    try {
      foundAt((await FfmpegService.install()).path);
    } catch (failure) {
      setError(`Installation failed: ${errorText(failure)}`);
      setFfmpeg('not-found');
    } finally {
      stopListening();
      setInstalling(false);
      setProgress(null);
    }
  };

  const finish = async () => {
    if (!libraryPath) {
      setError('Please select a library location');
      return;
    }
    setBusy(true);
    setError('');
    try {
      if (!(await pathExists(libraryPath))) await makeFolder(libraryPath);
      await makeFolder(await joinPath(libraryPath, 'projects'));
      await ConfigService.completeSetup(libraryPath);
      const opened = await DataService.init(databasePathFor(libraryPath), '');
      // Without an open database the application could do nothing: stay here and say why.
      if (opened.corrupted) throw damagedDatabase;
      onComplete(libraryPath);
    } catch (failure) {
      setError(await setupFailedText(failure));
    } finally {
      setBusy(false);
    }
  };

  const errorBox = error ? (
    <p role="alert" data-testid="setup-error" className="rounded-lg border border-destructive/50 bg-destructive/10 px-3 py-2 text-xs text-destructive-text">
      {error}
    </p>
  ) : null;

  return (
    <div data-testid="setup-wizard" className="flex h-screen w-screen items-center justify-center overflow-y-auto bg-background p-6 text-foreground">
      <div className="flex w-full max-w-2xl flex-col gap-6">
        <div className="flex flex-col items-center gap-1 text-center">
          <h1>Welcome to Nubo</h1>
          <p className="text-muted-foreground">Professional audio project management</p>
        </div>
        <section aria-labelledby="setup-step-title" className="flex flex-col gap-4 rounded-lg border bg-card p-6 text-card-foreground shadow-sm">
          <div className="flex items-baseline justify-between gap-4">
            <h2 id="setup-step-title">{stepTitles[step]}</h2>
            <span className="text-xs text-muted-foreground">Step {step} of 3</span>
          </div>
          {step === 1 && (
            <LibraryStep
              libraryPath={libraryPath}
              onDefault={() => void useDefaultLocation()}
              onCustom={() => void chooseCustomLocation()}
            />
          )}
          {step === 2 && (
            <FfmpegStep
              ffmpeg={ffmpeg}
              ffmpegPath={ffmpegPath}
              installing={installing}
              progress={progress}
              busy={busy}
              onCheck={() => void checkFfmpeg()}
              onInstall={() => void installFfmpeg()}
            />
          )}
          {step === 3 && <ReadyStep libraryPath={libraryPath} ffmpegFound={ffmpeg === 'found'} />}
          {errorBox}
          <Footer>
            {step === 1 && (
              <Button className="ml-auto" disabled={!libraryPath} onClick={() => setStep(2)}>
                Continue
              </Button>
            )}
            {step === 2 && (
              <>
                <Button variant="outline" disabled={installing} onClick={() => setStep(1)}>
                  Back
                </Button>
                <Button disabled={installing} onClick={() => setStep(3)}>
                  {ffmpeg === 'found' ? 'Continue' : 'Skip for Now'}
                </Button>
              </>
            )}
            {step === 3 && (
              <>
                <Button variant="outline" disabled={busy} onClick={() => setStep(2)}>
                  Back
                </Button>
                <Button disabled={busy} onClick={() => void finish()}>
                  {busy ? 'Setting up…' : 'Finish Setup'}
                </Button>
              </>
            )}
          </Footer>
        </section>
      </div>
    </div>
  );
}

function Footer({ children }: { children: ReactNode }) {
  return <div className="flex items-center justify-between gap-2 border-t pt-4">{children}</div>;
}

function ChoiceButton({ title, detail, icon, onClick }: { title: string; detail: string; icon: ReactNode; onClick: () => void }) {
  return (
    <Button variant="outline" onClick={onClick} className="h-auto w-full justify-start gap-3 px-4 py-3 text-left">
      {icon}
      <span className="flex flex-col items-start gap-0.5">
        <span className="text-sm font-medium">{title}</span>
        <span className="text-xs font-normal text-muted-foreground">{detail}</span>
      </span>
    </Button>
  );
}

function LibraryStep({ libraryPath, onDefault, onCustom }: { libraryPath: string; onDefault: () => void; onCustom: () => void }) {
  return (
    <div className="flex flex-col gap-3">
      <p className="text-sm text-muted-foreground">
        Choose where Nubo will store your projects. The database lives here too — switching the library switches
        everything.
      </p>
      <ChoiceButton
        title="Use Default Location"
        detail="~/Documents/Nubo"
        icon={<Folder className="h-5 w-5" />}
        onClick={onDefault}
      />
      <ChoiceButton
        title="Choose Custom Location"
        detail="Select a folder on your computer"
        icon={<FolderSearch className="h-5 w-5" />}
        onClick={onCustom}
      />
      {libraryPath && (
        <div className="rounded-lg border bg-muted px-3 py-2 text-xs">
          <span className="text-muted-foreground">Selected: </span>
          <span className="break-all font-mono">{libraryPath}</span>
        </div>
      )}
    </div>
  );
}

interface FfmpegStepProps {
  ffmpeg: FfmpegState;
  ffmpegPath: string;
  installing: boolean;
  progress: InstallProgress | null;
  busy: boolean;
  onCheck: () => void;
  onInstall: () => void;
}

const foundBox = 'border-green-300 bg-green-100/60 text-green-700 dark:border-green-700 dark:bg-green-900 dark:text-green-100';

function FfmpegStep({ ffmpeg, ffmpegPath, installing, progress, busy, onCheck, onInstall }: FfmpegStepProps) {
  return (
    <div className="flex flex-col gap-3">
      <p className="text-sm text-muted-foreground">Nubo requires FFmpeg for audio conversion and export.</p>
      {ffmpeg === 'untested' && !installing && (
        <Button className="w-full" disabled={busy} onClick={onCheck}>
          {busy ? 'Checking…' : 'Check for FFmpeg'}
        </Button>
      )}
      {ffmpeg === 'found' && (
        <Alert className={cn(foundBox)}>
          <CheckCircle2 />
          <div className="flex flex-col gap-0.5">
            <span className="font-medium">FFmpeg is installed</span>
            {ffmpegPath && <span className="break-all font-mono">{ffmpegPath}</span>}
          </div>
        </Alert>
      )}
      {ffmpeg === 'not-found' && !installing && (
        <>
          <Alert variant="warning" className="dark:border-yellow-700 dark:bg-yellow-900 dark:text-yellow-100">
            FFmpeg was not found on your system.
          </Alert>
          <Button className="w-full" onClick={onInstall}>
            Install FFmpeg Automatically
          </Button>
          <Button variant="outline" className="w-full" disabled={busy} onClick={onCheck}>
            {busy ? 'Checking…' : 'Check Again'}
          </Button>
        </>
      )}
      {installing && progress && (
        <div className="flex flex-col gap-1.5" data-testid="install-progress">
          <span className="text-xs">{progress.stage}</span>
          <div
            role="progressbar"
            aria-label="FFmpeg installation"
            aria-valuemin={0}
            aria-valuemax={100}
            aria-valuenow={progress.percent}
            className="h-1.5 w-full overflow-hidden rounded-full bg-secondary"
          >
            <div className="h-full bg-primary transition-[width]" style={{ width: `${progress.percent}%` }} />
          </div>
        </div>
      )}
    </div>
  );
}

function ReadyStep({ libraryPath, ffmpegFound }: { libraryPath: string; ffmpegFound: boolean }) {
  return (
    <div className="flex flex-col gap-3">
      <p className="text-sm text-muted-foreground">Nubo is configured and ready to use.</p>
      <dl className="grid grid-cols-[auto_1fr] gap-x-3 gap-y-1.5 rounded-lg border bg-muted px-3 py-2 text-xs">
        <dt className="text-muted-foreground">Library:</dt>
        <dd className="break-all font-mono">{libraryPath}</dd>
        <dt className="text-muted-foreground">Database:</dt>
        <dd className="break-all font-mono">{databasePathFor(libraryPath)}</dd>
        <dt className="text-muted-foreground">FFmpeg:</dt>
        <dd>
          {ffmpegFound ? (
            <span className="font-medium text-green-700 dark:text-green-300">Ready</span>
          ) : (
            <span className="font-medium text-yellow-700 dark:text-yellow-300">Not installed</span>
          )}
        </dd>
      </dl>
    </div>
  );
}
