import { Eye, ImagePlus, Star } from 'lucide-react';
import { useState } from 'react';
import { assetUrl } from '../api/host-operations';
import type { ProjectFile } from '../api/types';
import { Button } from '../kit/button';
import { cn } from '../kit/cn';
import { EmptyBox, SectionHeading } from './workspace-parts';

function ArtworkTile({
  file,
  onPreview,
  onSetCover,
  onRemove,
}: {
  file: ProjectFile;
  onPreview: () => void;
  onSetCover: () => void;
  onRemove: () => void;
}) {
  const [broken, setBroken] = useState(false);
  return (
    <div data-artwork-id={file.id} className="grid w-24 gap-1">
      <div
        className={cn(
          'group relative h-24 w-24 overflow-hidden rounded-lg border-2 bg-muted',
          file.is_cover ? 'border-primary' : 'border-border',
        )}
      >
        {!broken && (
          <img
            src={assetUrl(file.file_path)}
            alt={file.filename}
            className="h-full w-full object-cover"
            onError={() => setBroken(true)}
          />
        )}
        {file.is_cover && (
          <div className="absolute inset-x-0 bottom-0 flex items-center justify-center gap-1 bg-primary py-0.5 text-[10px] font-medium text-primary-foreground">
            <Star className="h-2.5 w-2.5 fill-current" />
            Cover
          </div>
        )}
        <div className="absolute inset-0 flex flex-col items-center justify-center gap-1 bg-black/60 text-[11px] text-white opacity-0 focus-within:opacity-100 group-hover:opacity-100">
          <button type="button" className="inline-flex items-center gap-1 hover:underline" onClick={onPreview}>
            <Eye className="h-3 w-3" />
            Preview
          </button>
          {!file.is_cover && (
            <button type="button" className="hover:underline" onClick={onSetCover}>
              Set cover
            </button>
          )}
          <button type="button" className="text-red-300 hover:underline" onClick={onRemove}>
            Remove
          </button>
        </div>
      </div>
      <span className="truncate text-xs text-muted-foreground" title={file.filename}>
        {file.filename}
      </span>
    </div>
  );
}

interface ArtworkSectionProps {
  artwork: ProjectFile[];
  loading: boolean;
  onView: (index: number) => void;
  onAdd: () => void;
  onSetCover: (fileId: string) => void;
  onRemove: (fileId: string) => void;
}

// The project's images as tiles, each a way into the lightbox.
export function ArtworkSection({ artwork, loading, onView, onAdd, onSetCover, onRemove }: ArtworkSectionProps) {
  return (
    <section className="grid gap-2">
      <SectionHeading title="Artwork">
        {artwork.length > 0 && (
          <Button
            variant="ghost"
            size="icon"
            title="View artwork"
            aria-label="View artwork"
            onClick={() => onView(0)}
          >
            <Eye className="h-3.5 w-3.5" />
          </Button>
        )}
        <Button variant="outline" size="sm" onClick={onAdd}>
          <ImagePlus className="h-3.5 w-3.5" />
          Add Image
        </Button>
      </SectionHeading>
      {loading ? null : artwork.length === 0 ? (
        <EmptyBox text="No artwork yet." action="Add cover art" onAction={onAdd} />
      ) : (
        <div className="flex flex-wrap gap-3">
          {artwork.map((file, index) => (
            <ArtworkTile
              key={file.id}
              file={file}
              onPreview={() => onView(index)}
              onSetCover={() => onSetCover(file.id)}
              onRemove={() => onRemove(file.id)}
            />
          ))}
        </div>
      )}
    </section>
  );
}
