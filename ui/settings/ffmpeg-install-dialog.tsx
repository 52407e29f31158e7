import { CheckCircle2 } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { FfmpegService, listen } from '../api/client';
import type { InstallProgress } from '../api/types';
import { Button } from '../kit/button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '../kit/dialog';

interface FfmpegInstallDialogProps {
  open: boolean;
  onClose: () => void;
  onSuccess: (path: string) => void;
}

const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

// A program built with an FFmpeg download address downloads it (its build tells the page's build so);
// any other adopts the ffmpeg on the system's PATH, and the dialog says that instead.
const downloads = () => import.meta.env.VITE_NUBO_FFMPEG_DOWNLOADS === '1';

const texts = {
  download: {
    title: 'Install FFmpeg',
    action: 'Install',
    intro: 'FFmpeg will be downloaded and installed automatically.',
    busy: 'Installing…',
    done: 'Installed successfully.',
    failed: 'Installation failed',
  },
  system: {
    title: 'Set Up FFmpeg',
    action: 'Set Up',
    intro: "Nubo will use the FFmpeg installed on this system: it looks for ffmpeg on the PATH, checks that it runs and records where it is.",
    busy: 'Setting up…',
    done: "Nubo now uses the system's FFmpeg.",
    failed: "The system's FFmpeg could not be used",
  },
};

export function FfmpegInstallDialog({ open, onClose, onSuccess }: FfmpegInstallDialogProps) {
  const [progress, setProgress] = useState<InstallProgress | null>(null);
  const [error, setError] = useState('');
  const [done, setDone] = useState(false);
  const [installing, setInstalling] = useState(false);
  // Each attempt has its own number, so anything from an earlier one is dropped.
  const attempt = useRef(0);
  const text = downloads() ? texts.download : texts.system;

  const reset = () => {
    attempt.current += 1;
    setProgress(null);
    setError('');
    setDone(false);
    setInstalling(false);
  };

  useEffect(() => {
    if (open) reset();
  }, [open]);

  const close = () => {
    if (installing) return;
    reset();
    onClose();
  };

  const install = async () => {
    const mine = ++attempt.current;
    const current = () => attempt.current === mine;
    setInstalling(true);
    setError('');
    setProgress({ stage: 'Starting…', percent: 0 });
    let stop = () => {};
    try {
      // In place before the command starts, so its first report is not missed.
      stop = listen('ffmpeg_install_progress', (payload) => {
        if (current()) setProgress(payload);
      });
      const { path } = await FfmpegService.install();
      stop();
      if (!current()) return;
      setDone(true);
      onSuccess(path);
    } catch (failure) {
      stop();
      if (current()) setError(`${text.failed}: ${errorText(failure)}`);
    } finally {
      if (current()) setInstalling(false);
    }
  };

  const idle = !installing && !done && !error;

  return (
    <Dialog open={open} onOpenChange={(next) => !next && close()}>
      <DialogContent
        className="max-w-sm"
        aria-describedby={undefined}
        onEscapeKeyDown={(event) => {
          if (installing) event.preventDefault();
        }}
      >
        <DialogHeader>
          <DialogTitle>{text.title}</DialogTitle>
        </DialogHeader>
        <div className="flex flex-col gap-3 px-6 py-4 text-sm">
          {idle && <p className="text-muted-foreground">{text.intro}</p>}
          {installing && progress && <ProgressBar progress={progress} />}
          {done && (
            <p className="flex items-center gap-2 text-green-700 dark:text-green-300">
              <CheckCircle2 className="h-4 w-4" />
              {text.done}
            </p>
          )}
          {error && (
            <p role="alert" className="text-destructive-text">
              {error}
            </p>
          )}
        </div>
        <DialogFooter>
          {done ? (
            <Button variant="outline" onClick={close}>
              Close
            </Button>
          ) : (
            <>
              <Button variant="outline" disabled={installing} onClick={close}>
                Cancel
              </Button>
              <Button disabled={installing} onClick={() => void install()}>
                {installing ? text.busy : text.action}
              </Button>
            </>
          )}
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

function ProgressBar({ progress }: { progress: InstallProgress }) {
  return (
    <div className="flex flex-col gap-1.5">
      <p>{progress.stage}</p>
      <div
        role="progressbar"
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={progress.percent}
        className="h-1.5 w-full overflow-hidden rounded-full bg-muted"
      >
        <div
          className="h-full rounded-full bg-primary transition-[width] duration-300"
          style={{ width: `${progress.percent}%` }}
        />
      </div>
      <p className="text-right text-xs tabular-nums text-muted-foreground">{progress.percent}%</p>
    </div>
  );
}
