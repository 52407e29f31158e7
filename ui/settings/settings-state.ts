// The settings page's live state: the FFmpeg check, the backup lines and
// messages that clear themselves after a moment.

import { useCallback, useEffect, useRef, useState } from 'react';
import { BackupService, FfmpegService, listen } from '../api/client';
import { fileInfo } from '../api/host-operations';
import type { BackupInfo } from '../api/types';

export const messageShownMs = 2000;
const errorPrefix = 'error:';

export const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

// A text that, when shown with a delay, clears itself after it unless replaced first.
export function useTransientText() {
  const [text, setText] = useState('');
  const timer = useRef<ReturnType<typeof setTimeout>>();
  useEffect(() => () => clearTimeout(timer.current), []);
  const show = useCallback((next: string, clearAfterMs?: number) => {
    clearTimeout(timer.current);
    setText(next);
    if (clearAfterMs !== undefined) timer.current = setTimeout(() => setText(''), clearAfterMs);
  }, []);
  return [text, show] as const;
}

export type FfmpegState = 'checking' | 'ok' | 'missing';

export function useFfmpegCheck() {
  const [state, setState] = useState<FfmpegState>('checking');
  const [foundPath, setFoundPath] = useState('');
  // Only the newest of overlapping checks may set the state.
  const latest = useRef(0);

  const check = useCallback(async () => {
    const mine = ++latest.current;
    setState('checking');
    try {
      const runs = await FfmpegService.check();
      const path = await FfmpegService.getPath();
      if (mine !== latest.current) return;
      setFoundPath(path);
      setState(runs ? 'ok' : 'missing');
    } catch {
      if (mine === latest.current) setState('missing');
    }
  }, []);

  return { state, foundPath, check };
}

// The backup lines and "Backup Now", which reports how the backup ended as the
// back end announces it, not when the command answers (that is when it starts).
export function useBackup() {
  const [info, setInfo] = useState<BackupInfo | null>(null);
  const [message, showMessage] = useTransientText();
  const awaitingEnd = useRef(false);

  const readInfo = useCallback(() => {
    BackupService.getInfo().then(setInfo, () => {});
  }, []);

  useEffect(() => {
    readInfo();
    return listen('backup:status', (status) => {
      if (status === 'done') {
        readInfo();
        if (awaitingEnd.current) showMessage('Backup written.', messageShownMs);
        awaitingEnd.current = false;
      } else if (typeof status === 'string' && status.startsWith(errorPrefix) && awaitingEnd.current) {
        awaitingEnd.current = false;
        showMessage(`Failed: ${status.slice(errorPrefix.length)}`);
      }
    });
  }, [readInfo, showMessage]);

  const backupNow = useCallback(async () => {
    awaitingEnd.current = true;
    showMessage('Backing up…');
    try {
      await BackupService.trigger();
    } catch (error) {
      awaitingEnd.current = false;
      showMessage(`Failed: ${errorText(error)}`);
    }
  }, [showMessage]);

  return { info, message, backupNow };
}

// Why a library folder cannot be saved, or null. An unchanged folder is not
// checked again: refusing to keep what is stored protects nothing.
export async function libraryFolderProblem(path: string, stored: string): Promise<string | null> {
  if (path.trim() === '') return 'The library folder cannot be empty.';
  if (path === stored) return null;
  if (!path.startsWith('/')) return `The library folder "${path}" is not a full path; give the whole path, starting with "/".`;
  try {
    if ((await fileInfo(path)).isDirectory) return null;
  } catch (error) {
    // The host answers only for paths inside the folders the page may use.
    if (errorText(error).startsWith('forbidden path')) {
      return `The library folder "${path}" is outside the folders Nubo may use (your home folder).`;
    }
  }
  return `The library folder "${path}" is not an existing folder.`;
}
