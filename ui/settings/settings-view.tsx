import { CheckCircle2, FileWarning, FolderOpen, Loader2, SquareArrowOutUpRight, TriangleAlert, X, XCircle } from 'lucide-react';
import { useEffect, useState, type ReactNode } from 'react';
import { ConfigService, DataService, FileService } from '../api/client';
import { openDialog } from '../api/host-operations';
import type { AppConfig } from '../api/types';
import { Button } from '../kit/button';
import { cn } from '../kit/cn';
import { Alert } from '../kit/feedback';
import { Input } from '../kit/input';
import { Label } from '../kit/label';
import { ThemeToggle } from '../theme/theme-toggle';
import { ColorSchemeManager } from './color-scheme-manager';
import { FfmpegInstallDialog } from './ffmpeg-install-dialog';
import {
  errorText,
  libraryFolderProblem,
  messageShownMs,
  useBackup,
  useFfmpegCheck,
  useTransientText,
  type FfmpegState,
} from './settings-state';

const intervalKey = 'backup_interval_minutes';
const defaultInterval = '30';

// Loads that fail are kept apart from loads that found nothing: values never read are never saved.
type Load = { state: 'loading' } | { state: 'ready' } | { state: 'failed'; error: string };

function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="flex flex-col gap-3">
      <h2 className="border-b pb-1 text-base">{title}</h2>
      {children}
    </section>
  );
}

function Field({ label, help, htmlFor, children }: { label: string; help?: string; htmlFor?: string; children?: ReactNode }) {
  return (
    <div className="flex flex-col gap-1.5">
      <Label htmlFor={htmlFor}>{label}</Label>
      {help && <p className="text-xs text-muted-foreground">{help}</p>}
      {children}
    </div>
  );
}

function Caution({ icon, text }: { icon: ReactNode; text: string }) {
  return (
    <Alert variant="warning" className="dark:border-yellow-700/60 dark:bg-yellow-900/40">
      {icon}
      <p>
        <strong>Caution:</strong>
        {text}
      </p>
    </Alert>
  );
}

function FailureNotice({ text }: { text: string }) {
  return (
    <p role="alert" className="rounded-lg border border-destructive/50 bg-destructive/10 px-3 py-2 text-xs text-destructive-text">
      {text}
    </p>
  );
}

export function SettingsView(_props: { data?: unknown }) {
  const [config, setConfig] = useState<AppConfig | null>(null);
  const [storedLibrary, setStoredLibrary] = useState('');
  const [configLoad, setConfigLoad] = useState<Load>({ state: 'loading' });
  const [settingsLoad, setSettingsLoad] = useState<Load>({ state: 'loading' });
  const [interval, setBackupInterval] = useState(defaultInterval);
  const [ffmpegField, setFfmpegField] = useState('');
  const [installOpen, setInstallOpen] = useState(false);
  const [saving, setSaving] = useState(false);
  const [libraryRefused, setLibraryRefused] = useState(false);
  const [saveMessage, showSaveMessage] = useTransientText();
  const ffmpeg = useFfmpegCheck();
  const backup = useBackup();
  const { check } = ffmpeg;

  useEffect(() => {
    ConfigService.load().then(
      (loaded) => {
        setConfig(loaded);
        setStoredLibrary(loaded.library_path);
        setFfmpegField(loaded.ffmpeg_path ?? '');
        setConfigLoad({ state: 'ready' });
      },
      (error: unknown) => setConfigLoad({ state: 'failed', error: errorText(error) }),
    );
    void check();
    DataService.getSettings().then(
      (settings) => {
        const stored = settings.find((setting) => setting.key === intervalKey);
        if (stored) setBackupInterval(stored.value);
        setSettingsLoad({ state: 'ready' });
      },
      (error: unknown) => setSettingsLoad({ state: 'failed', error: errorText(error) }),
    );
  }, [check]);

  if (configLoad.state === 'failed') {
    return (
      <Page>
        <FailureNotice text={`The settings could not be loaded: ${configLoad.error}`} />
      </Page>
    );
  }
  if (!config) {
    return <p className="p-6 text-sm text-muted-foreground">Loading settings…</p>;
  }

  const settingsReady = settingsLoad.state === 'ready';

  const setLibrary = (libraryPath: string) => {
    // The refusal was about the folder that was there; its text goes with it.
    if (libraryRefused) showSaveMessage('');
    setLibraryRefused(false);
    setConfig({ ...config, library_path: libraryPath });
  };

  const chooseLibrary = async () => {
    try {
      const chosen = await openDialog({ directory: true, multiple: false, defaultPath: config.library_path });
      if (chosen) setLibrary(chosen);
    } catch {
      // A dialog that cannot open changes nothing.
    }
  };

  const chooseFfmpeg = async () => {
    try {
      const chosen = await openDialog({ multiple: false });
      if (chosen) setFfmpegField(chosen);
    } catch {
      // As above.
    }
  };

  const save = async () => {
    if (!settingsReady) return;
    setSaving(true);
    showSaveMessage('');
    try {
      const problem = await libraryFolderProblem(config.library_path, storedLibrary);
      if (problem) {
        setLibraryRefused(true);
        showSaveMessage(`Error: ${problem}`);
        return;
      }
      const toStore: AppConfig = { ...config, ffmpeg_path: ffmpegField.trim() || null };
      await ConfigService.save(toStore);
      await DataService.setSetting(intervalKey, interval);
      setConfig(toStore);
      setStoredLibrary(toStore.library_path);
      showSaveMessage('Saved.', messageShownMs);
      await check();
    } catch (error) {
      showSaveMessage(`Error: ${errorText(error)}`);
    } finally {
      setSaving(false);
    }
  };

  const databasePath = config.library_path ? `${config.library_path}/.nubo.db` : config.database_path;

  return (
    <Page>
      {settingsLoad.state === 'failed' && (
        <FailureNotice
          text={`The stored settings could not be read, so nothing can be saved here: ${settingsLoad.error}. Open this page again to retry.`}
        />
      )}

      <Section title="Appearance">
        <div className="flex items-center justify-between gap-4">
          <Field label="Theme" help="Toggle between light and dark mode." />
          <ThemeToggle showLabel buttonVariant="outline" />
        </div>
        <Field
          label="Colour Schemes"
          help="Create custom palettes. The active scheme overrides all colours in the current theme."
        >
          <ColorSchemeManager />
        </Field>
      </Section>

      <Section title="Library">
        <Caution
          icon={<FileWarning />}
          text=" Changing these settings can cause unexpected data loss. Make sure you understand what you are doing when changing these values."
        />
        <Field label="Library Folder" help="Root folder where projects, artwork, and the database are stored." htmlFor="library-folder">
          <div className="flex gap-1.5">
            <Input
              id="library-folder"
              value={config.library_path}
              aria-invalid={libraryRefused || undefined}
              onChange={(event) => setLibrary(event.target.value)}
              className={cn('font-mono', libraryRefused && 'border-destructive')}
            />
            <Button variant="outline" size="icon" aria-label="Choose library folder" onClick={() => void chooseLibrary()}>
              <FolderOpen className="h-3.5 w-3.5" />
            </Button>
            <Button
              variant="outline"
              size="icon"
              title="Open in Finder/Explorer"
              aria-label="Open in Finder/Explorer"
              onClick={() => {
                if (config.library_path) FileService.openFile(config.library_path).catch(() => {});
              }}
            >
              <SquareArrowOutUpRight className="h-3.5 w-3.5" />
            </Button>
          </div>
        </Field>
        <Field label="Database Path">
          <p className="selectable-text break-all rounded-lg border bg-muted/50 px-2 py-1 font-mono text-xs">{databasePath}</p>
        </Field>
      </Section>

      <Section title="ffmpeg">
        <Caution
          icon={<TriangleAlert />}
          text=" Changing these settings can cause audio processing to fail. Make sure you understand what you are doing when changing these values."
        />
        <FfmpegStatus state={ffmpeg.state} foundPath={ffmpeg.foundPath} onRecheck={() => void check()} />
        <Field label="Custom FFmpeg Path" help="Leave blank to use default FFmpeg." htmlFor="ffmpeg-path">
          <div className="flex gap-1.5">
            <Input
              id="ffmpeg-path"
              value={ffmpegField}
              placeholder="/usr/local/bin/ffmpeg"
              onChange={(event) => setFfmpegField(event.target.value)}
              className="font-mono"
            />
            <Button
              variant="outline"
              size="icon"
              aria-label="Clear FFmpeg path"
              disabled={ffmpegField === ''}
              onClick={() => setFfmpegField('')}
            >
              <X className="h-3.5 w-3.5" />
            </Button>
            <Button variant="outline" size="icon" aria-label="Choose FFmpeg program" onClick={() => void chooseFfmpeg()}>
              <FolderOpen className="h-3.5 w-3.5" />
            </Button>
          </div>
        </Field>
        {ffmpeg.state !== 'checking' && (
          <div>
            <Button variant="outline" onClick={() => setInstallOpen(true)}>
              {ffmpeg.state === 'missing' ? 'Auto-install ffmpeg' : 'Re-install ffmpeg'}
            </Button>
          </div>
        )}
      </Section>

      <Section title="Backups">
        <Field label="Auto-backup interval (minutes)" help="Set to 0 to disable timed backups." htmlFor="backup-interval">
          <Input
            id="backup-interval"
            type="number"
            min={0}
            max={1440}
            step={1}
            value={settingsReady ? interval : ''}
            disabled={!settingsReady}
            onChange={(event) => setBackupInterval(event.target.value)}
            className="w-32 font-mono dark:[color-scheme:dark]"
          />
        </Field>
        {backup.info && (
          <div className="flex flex-col gap-0.5 text-xs text-muted-foreground">
            <p>
              Location: <span className="selectable-text font-mono">{backup.info.backup_path}</span>
            </p>
            {backup.info.exists && backup.info.modified ? (
              <p>
                Last backup: <span className="font-mono">{backup.info.modified}</span>
              </p>
            ) : (
              <p>No backup exists yet.</p>
            )}
          </div>
        )}
        <div className="flex items-center gap-3">
          <Button variant="outline" onClick={() => void backup.backupNow()}>
            Backup Now
          </Button>
          <span data-testid="backup-message" className="text-xs text-muted-foreground">
            {backup.message}
          </span>
        </div>
      </Section>

      <div className="flex items-center gap-3 border-t pt-4">
        <Button disabled={saving || !settingsReady} onClick={() => void save()}>
          {saving ? 'Saving…' : 'Save Settings'}
        </Button>
        <span
          data-testid="save-message"
          className={cn('text-xs', saveMessage.startsWith('Error') ? 'text-destructive-text' : 'text-muted-foreground')}
        >
          {saveMessage}
        </span>
      </div>

      <FfmpegInstallDialog
        open={installOpen}
        onClose={() => setInstallOpen(false)}
        onSuccess={(path) => {
          setFfmpegField(path);
          setInstallOpen(false);
          void check();
        }}
      />
    </Page>
  );
}

function Page({ children }: { children: ReactNode }) {
  return (
    <div className="p-6">
      <div className="mx-auto flex w-full max-w-2xl flex-col gap-6">
        <div className="flex flex-col gap-1">
          <h1>Settings</h1>
          <p className="text-sm text-muted-foreground">Configure Nubo preferences.</p>
        </div>
        {children}
      </div>
    </div>
  );
}

function FfmpegStatus({ state, foundPath, onRecheck }: { state: FfmpegState; foundPath: string; onRecheck: () => void }) {
  return (
    <div data-testid="ffmpeg-status" className="flex flex-wrap items-center gap-1.5 text-xs">
      {state === 'checking' && (
        <>
          <Loader2 className="h-3.5 w-3.5 animate-spin" />
          Checking…
        </>
      )}
      {state === 'ok' && (
        <>
          <CheckCircle2 className="h-3.5 w-3.5 text-green-700 dark:text-green-300" />
          Found at <span className="selectable-text font-mono">{foundPath}</span>
        </>
      )}
      {state === 'missing' && (
        <>
          <XCircle className="h-3.5 w-3.5 text-destructive-text" />
          Not found
        </>
      )}
      <button type="button" className="keep-cursor ml-1 underline underline-offset-2" onClick={onRecheck}>
        Re-check
      </button>
    </div>
  );
}
