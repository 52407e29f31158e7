import { ImageIcon, Upload, X } from 'lucide-react';
import { useState, type DragEvent } from 'react';
import { assetUrl, openDialog } from '../../api/host-operations';
import { cn } from '../cn';

interface ImagePickerProps {
  value?: string | null;
  onFileSelected: (path: string) => void;
  onClear?: () => void;
  className?: string;
  label?: string;
}

const imageFilter = { name: 'Images', extensions: ['png', 'jpg', 'jpeg', 'webp', 'gif'] };

// The web view gives a dropped file no path; the drop's URI list carries it as a file: address.
export function droppedFilePath(data: DataTransfer): string | null {
  const uri = data
    .getData('text/uri-list')
    .split(/\r?\n/)
    .find((line) => line !== '' && !line.startsWith('#'));
  if (!uri?.startsWith('file://')) return null;
  try {
    return decodeURIComponent(new URL(uri).pathname);
  } catch {
    return null;
  }
}

export function ImagePicker({ value, onFileSelected, onClear, className, label = 'Image' }: ImagePickerProps) {
  const [dragging, setDragging] = useState(false);

  const browse = async () => {
    try {
      const chosen = await openDialog({ multiple: false, directory: false, filters: [imageFilter] });
      if (typeof chosen === 'string') onFileSelected(chosen);
    } catch (error) {
      console.error('Failed to open file dialog:', error);
    }
  };

  const onDrop = (event: DragEvent<HTMLDivElement>) => {
    event.preventDefault();
    setDragging(false);
    const file = event.dataTransfer.files[0];
    if (!file || !file.type.startsWith('image/')) return;
    const path = droppedFilePath(event.dataTransfer);
    if (path) onFileSelected(path);
  };

  if (value) {
    return (
      <div className={cn('group relative h-24 w-24', className)}>
        <img
          src={assetUrl(value)}
          alt={label}
          className="no-drag-image h-full w-full rounded-lg border object-cover"
        />
        <button
          type="button"
          aria-label="Choose image"
          className="absolute inset-0 flex items-center justify-center rounded-lg bg-black/50 text-white opacity-0 transition-opacity group-hover:opacity-100"
          onClick={browse}
        >
          <Upload className="h-5 w-5" />
        </button>
        {onClear && (
          <button
            type="button"
            aria-label="Remove image"
            className="absolute -right-2 -top-2 flex h-5 w-5 items-center justify-center rounded-full bg-destructive text-destructive-foreground opacity-0 transition-opacity group-hover:opacity-100"
            onClick={onClear}
          >
            <X className="h-3 w-3" />
          </button>
        )}
      </div>
    );
  }

  return (
    <div
      role="button"
      tabIndex={0}
      aria-label={label}
      className={cn(
        'flex h-24 w-24 flex-col items-center justify-center gap-1 rounded-lg border-2 border-dashed text-muted-foreground transition-colors',
        dragging && 'border-primary bg-primary/5',
        className,
      )}
      onClick={browse}
      onKeyDown={(event) => {
        if (event.key === 'Enter' || event.key === ' ') {
          event.preventDefault();
          void browse();
        }
      }}
      onDragOver={(event) => {
        event.preventDefault();
        setDragging(true);
      }}
      onDragLeave={() => setDragging(false)}
      onDrop={onDrop}
    >
      <ImageIcon className="h-5 w-5" />
      <span className="text-xs">Click or drag</span>
    </div>
  );
}
