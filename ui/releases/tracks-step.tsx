import {
  closestCenter,
  DndContext,
  KeyboardSensor,
  PointerSensor,
  useSensor,
  useSensors,
  type DragEndEvent,
} from '@dnd-kit/core';
import { restrictToVerticalAxis } from '@dnd-kit/modifiers';
import {
  arrayMove,
  SortableContext,
  sortableKeyboardCoordinates,
  useSortable,
  verticalListSortingStrategy,
} from '@dnd-kit/sortable';
import { CSS } from '@dnd-kit/utilities';
import { GripVertical, Music } from 'lucide-react';
import type { Dispatch, SetStateAction } from 'react';
import type { Track } from '../api/types';
import { Button } from '../kit/button';
import { cn } from '../kit/cn';
import { Checkbox } from '../kit/toggles';
import { plural } from './plural';

interface TrackRowProps {
  track: Track;
  included: boolean;
  onIncludedChange: (included: boolean) => void;
}

function TrackRow({ track, included, onIncludedChange }: TrackRowProps) {
  const { attributes, listeners, setNodeRef, setActivatorNodeRef, transform, transition, isDragging } = useSortable({
    id: track.id,
  });
  return (
    <li
      ref={setNodeRef}
      data-track-id={track.id}
      style={{ transform: CSS.Translate.toString(transform), transition }}
      className={cn(
        'flex items-center gap-2 rounded-lg border bg-background px-2 py-1.5 text-xs',
        !included && 'opacity-40',
        isDragging && 'relative z-10 opacity-50 shadow-lg',
      )}
    >
      <button
        ref={setActivatorNodeRef}
        type="button"
        aria-label={`Drag ${track.title}`}
        className="cursor-grab touch-none rounded text-muted-foreground hover:text-foreground"
        {...attributes}
        {...listeners}
      >
        <GripVertical className="h-4 w-4" />
      </button>
      <Checkbox
        aria-label={`Include ${track.title}`}
        checked={included}
        onCheckedChange={(checked) => onIncludedChange(checked === true)}
      />
      <span className="w-6 shrink-0 text-right tabular-nums text-muted-foreground">{track.track_number ?? '–'}</span>
      <span className="min-w-0 flex-1 truncate">{track.title}</span>
      {track.isrc && <span className="shrink-0 font-mono text-[10px] text-muted-foreground">{track.isrc}</span>}
    </li>
  );
}

interface TracksStepProps {
  tracks: Track[];
  ordered: Track[];
  included: Set<string>;
  includedTracks: Track[];
  loading: boolean;
  setOrdered: Dispatch<SetStateAction<Track[]>>;
  setIncluded: Dispatch<SetStateAction<Set<string>>>;
}

// The project's tracks in release order, each included or left out.
export function TracksStep({ tracks, ordered, included, includedTracks, loading, setOrdered, setIncluded }: TracksStepProps) {
  const sensors = useSensors(
    useSensor(PointerSensor, { activationConstraint: { distance: 4 } }),
    useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates }),
  );

  const include = (id: string, yes: boolean) =>
    setIncluded((current) => {
      const next = new Set(current);
      if (yes) next.add(id);
      else next.delete(id);
      return next;
    });

  const onDragEnd = ({ active, over }: DragEndEvent) => {
    if (!over || active.id === over.id) return;
    setOrdered((current) => {
      const from = current.findIndex((track) => track.id === active.id);
      const to = current.findIndex((track) => track.id === over.id);
      return from < 0 || to < 0 ? current : arrayMove(current, from, to);
    });
  };

  return (
    <div className="flex flex-col gap-3">
      <div className="flex items-center gap-2">
        <p className="flex-1 text-xs text-muted-foreground">Drag to reorder. Uncheck to exclude from this release.</p>
        <Button variant="link" size="sm" onClick={() => setIncluded(new Set(tracks.map((track) => track.id)))}>
          All
        </Button>
        <Button variant="link" size="sm" onClick={() => setIncluded(new Set())}>
          None
        </Button>
      </div>
      {loading ? (
        <p className="py-6 text-center text-xs text-muted-foreground">Loading tracks…</p>
      ) : ordered.length === 0 ? (
        <div className="flex flex-col items-center gap-1 py-8 text-center">
          <Music className="mb-1 h-8 w-8 text-muted-foreground" aria-hidden="true" />
          <p className="text-sm">No tracks in this project yet.</p>
          <p className="text-xs text-muted-foreground">Add tracks to the project first.</p>
        </div>
      ) : (
        <DndContext
          sensors={sensors}
          collisionDetection={closestCenter}
          modifiers={[restrictToVerticalAxis]}
          onDragEnd={onDragEnd}
        >
          <SortableContext items={ordered.map((track) => track.id)} strategy={verticalListSortingStrategy}>
            <ul aria-label="Tracks" className="flex flex-col gap-1">
              {ordered.map((track) => (
                <TrackRow
                  key={track.id}
                  track={track}
                  included={included.has(track.id)}
                  onIncludedChange={(yes) => include(track.id, yes)}
                />
              ))}
            </ul>
          </SortableContext>
        </DndContext>
      )}
      {includedTracks.length > 0 && (
        <p className="text-xs text-muted-foreground">
          {includedTracks.length} of {plural(tracks.length, 'track')} included
        </p>
      )}
    </div>
  );
}
