import { ChevronLeft, ChevronRight, Maximize2, Minimize2, Star, X } from 'lucide-react';
import { useEffect, useState } from 'react';
import { createPortal } from 'react-dom';
import { assetUrl } from '../api/host-operations';
import type { ProjectFile } from '../api/types';
import { Button } from '../kit/button';
import { cn } from '../kit/cn';

export type LightboxFile = Pick<ProjectFile, 'id' | 'filename' | 'file_path' | 'is_cover'>;

export interface ArtworkLightboxProps {
  open: boolean;
  files: LightboxFile[];
  initialIndex?: number;
  onClose: () => void;
  onSetCover?: (fileId: string) => void;
}

const roundButton =
  'absolute top-1/2 flex h-9 w-9 -translate-y-1/2 items-center justify-center rounded-full bg-black/50 text-white hover:bg-black/70';

export function ArtworkLightbox({ open, files, initialIndex = 0, onClose, onSetCover }: ArtworkLightboxProps) {
  const [index, setIndex] = useState(initialIndex);
  // Kept across closing, so the lightbox reopens in the mode it was left in.
  const [fullscreen, setFullscreen] = useState(false);
  const shown = open && files.length > 0;
  const count = files.length;

  useEffect(() => {
    if (open) setIndex(initialIndex);
  }, [open, initialIndex]);

  useEffect(() => {
    if (!shown) return undefined;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') {
        event.preventDefault();
        if (fullscreen) setFullscreen(false);
        else onClose();
      } else if (event.key === 'ArrowLeft') {
        setIndex((at) => (at - 1 + count) % count);
      } else if (event.key === 'ArrowRight') {
        setIndex((at) => (at + 1) % count);
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [shown, fullscreen, count, onClose]);

  if (!shown) return null;
  // An index left over from a longer list falls back to the first image.
  const position = index < count ? index : 0;
  const file = files[position]!;
  const several = count > 1;

  return createPortal(
    <div role="dialog" aria-modal="true" aria-label={file.filename} className="fixed inset-0 z-50">
      <div data-testid="lightbox-backdrop" className="absolute inset-0 bg-black/80" onClick={onClose} />
      <div
        className={cn(
          'absolute flex flex-col overflow-hidden rounded-lg border bg-background shadow-lg',
          fullscreen ? 'inset-4' : 'left-1/2 top-1/2 w-[700px] max-w-[90vw] -translate-x-1/2 -translate-y-1/2',
        )}
      >
        <div className="flex items-center gap-2 border-b px-3 py-2">
          <span className="min-w-0 flex-1 truncate text-sm font-medium">{file.filename}</span>
          {file.is_cover && (
            <span className="inline-flex shrink-0 items-center gap-1 rounded-md bg-primary/10 px-1.5 py-0.5 text-xs text-primary">
              <Star className="h-3 w-3 fill-current" />
              Cover
            </span>
          )}
          {several && (
            <span className="shrink-0 text-xs text-muted-foreground">
              {position + 1} / {count}
            </span>
          )}
          {!file.is_cover && onSetCover && (
            <Button variant="outline" size="sm" onClick={() => onSetCover(file.id)}>
              Set as cover
            </Button>
          )}
          <Button
            variant="ghost"
            size="icon"
            title={fullscreen ? 'Exit fullscreen' : 'Fullscreen'}
            aria-label={fullscreen ? 'Exit fullscreen' : 'Fullscreen'}
            onClick={() => setFullscreen((on) => !on)}
          >
            {fullscreen ? <Minimize2 className="h-4 w-4" /> : <Maximize2 className="h-4 w-4" />}
          </Button>
          <Button variant="ghost" size="icon" aria-label="Close" onClick={onClose}>
            <X className="h-4 w-4" />
          </Button>
        </div>
        <div className="relative flex min-h-0 flex-1 items-center justify-center bg-muted/40 p-2">
          <img
            key={file.id}
            src={assetUrl(file.file_path)}
            alt={file.filename}
            className={cn('max-w-full object-contain', fullscreen ? 'max-h-[calc(100vh-120px)]' : 'max-h-[60vh]')}
          />
          {several && (
            <>
              <button
                type="button"
                aria-label="Previous image"
                className={cn(roundButton, 'left-2')}
                onClick={() => setIndex((position - 1 + count) % count)}
              >
                <ChevronLeft className="h-5 w-5" />
              </button>
              <button
                type="button"
                aria-label="Next image"
                className={cn(roundButton, 'right-2')}
                onClick={() => setIndex((position + 1) % count)}
              >
                <ChevronRight className="h-5 w-5" />
              </button>
            </>
          )}
        </div>
        {several && (
          <div className="flex gap-2 overflow-x-auto border-t p-2">
            {files.map((thumb, at) => (
              <button
                key={thumb.id}
                type="button"
                aria-label={`Show ${thumb.filename}`}
                aria-current={at === position}
                className={cn(
                  'h-12 w-12 shrink-0 overflow-hidden rounded-md border-2',
                  at === position ? 'border-primary' : 'border-transparent hover:border-border',
                )}
                onClick={() => setIndex(at)}
              >
                <img src={assetUrl(thumb.file_path)} alt="" className="h-full w-full object-cover" />
              </button>
            ))}
          </div>
        )}
      </div>
    </div>,
    document.body,
  );
}
