import { CheckCircle2, CircleAlert, DatabaseBackup, type LucideIcon } from 'lucide-react';
import { useEffect, useState } from 'react';
import { listen } from '../api/client';
import { cn } from '../kit/cn';

type BadgeState = 'idle' | 'running' | 'done' | 'error';

const errorPrefix = 'error:';
const doneShownMs = 3000;
const errorShownMs = 5000;

const looks: Record<Exclude<BadgeState, 'idle'>, { Icon: LucideIcon; text: string; className: string }> = {
  running: { Icon: DatabaseBackup, text: 'Backing up…', className: 'text-blue-700 dark:text-blue-300' },
  done: { Icon: CheckCircle2, text: 'Backed up', className: 'text-green-700 dark:text-green-300' },
  error: { Icon: CircleAlert, text: 'Backup failed', className: 'text-destructive-text' },
};

// Shows in the header while a backup runs and for a moment after it ended.
export function BackupStatusBadge() {
  const [state, setState] = useState<BadgeState>('idle');
  const [errorMessage, setErrorMessage] = useState('');

  useEffect(() => {
    let hideTimer: ReturnType<typeof setTimeout> | undefined;
    // A newer status replaces the one shown, and with it any pending return to idle.
    const show = (next: BadgeState, hideAfterMs?: number) => {
      clearTimeout(hideTimer);
      setState(next);
      if (hideAfterMs !== undefined) hideTimer = setTimeout(() => setState('idle'), hideAfterMs);
    };
    const stop = listen('backup:status', (status) => {
      if (status === 'running') {
        setErrorMessage('');
        show('running');
      } else if (status === 'done') {
        show('done', doneShownMs);
      } else if (typeof status === 'string' && status.startsWith(errorPrefix)) {
        setErrorMessage(status.slice(errorPrefix.length));
        show('error', errorShownMs);
      }
    });
    return () => {
      stop();
      clearTimeout(hideTimer);
    };
  }, []);

  if (state === 'idle') return null;
  const { Icon, text, className } = looks[state];
  const tooltip = state === 'error' ? errorMessage : state === 'running' ? 'Backing up…' : 'Backup complete';
  return (
    <span
      role="status"
      data-testid="backup-status"
      title={tooltip}
      className={cn('mr-1 flex items-center gap-1 whitespace-nowrap rounded px-1.5 py-0.5 text-xs', className)}
    >
      <Icon className={cn('h-3.5 w-3.5', state === 'running' && 'animate-pulse')} />
      {text}
    </span>
  );
}
