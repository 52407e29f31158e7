import {
  closestCenter,
  DndContext,
  PointerSensor,
  useSensor,
  useSensors,
  type DragEndEvent,
} from '@dnd-kit/core';
import { restrictToVerticalAxis } from '@dnd-kit/modifiers';
import { arrayMove, SortableContext, useSortable, verticalListSortingStrategy } from '@dnd-kit/sortable';
import { CSS } from '@dnd-kit/utilities';
import { GripVertical, Loader2, Music, Pause, Pencil, Play, Plus, Trash2 } from 'lucide-react';
import { useCallback, useEffect, useState } from 'react';
import { DataService } from '../api/client';
import type { Track } from '../api/types';
import { Button } from '../kit/button';
import { cn } from '../kit/cn';
import { formatSupportOf, useAudioPlayer } from '../player/audio-player-provider';
import { ConfirmDelete, EmptyBox, SectionHeading } from './workspace-parts';
import { TrackDialog, type TrackDefaults } from './track-dialog';

export interface TrackRowProps {
  track: Track;
  index: number;
  onEdit: (track: Track) => void;
  onDelete: (id: string) => void;
  activeTrack: Track | null;
  playing: boolean;
  loading: boolean;
  toggle: () => void;
  play: (track: Track) => void;
  canPlayExt: (path: string | null | undefined) => string | null;
}

export function TrackRow({
  track,
  index,
  onEdit,
  onDelete,
  activeTrack,
  playing,
  loading,
  toggle,
  play,
  canPlayExt,
}: TrackRowProps) {
  const { attributes, listeners, setNodeRef, setActivatorNodeRef, transform, transition, isDragging } = useSortable({
    id: track.id,
  });
  const active = activeTrack?.id === track.id;
  const support = canPlayExt(track.master_file_path);
  const playTitle = support === '' ? 'Unsupported format' : active && playing ? 'Pause' : 'Play';
  const details = [
    track.genre,
    track.bpm ? `${track.bpm} BPM` : null,
    track.key,
    track.explicit ? 'E' : null,
  ].filter((part): part is string => Boolean(part));

  return (
    <li
      ref={setNodeRef}
      data-track-id={track.id}
      style={{ transform: CSS.Translate.toString(transform), transition }}
      className={cn(
        'group flex items-center gap-2 bg-background px-2 py-1.5',
        isDragging && 'relative z-10 rounded-lg shadow-lg ring-1 ring-ring',
      )}
    >
      <button
        ref={setActivatorNodeRef}
        type="button"
        aria-label="Drag to reorder"
        className="keep-cursor cursor-ns-resize touch-none text-muted-foreground"
        {...attributes}
        {...listeners}
        tabIndex={-1}
      >
        <GripVertical className="h-4 w-4" />
      </button>
      <span className="w-6 shrink-0 text-right text-xs tabular-nums text-muted-foreground">
        {track.track_number ?? index + 1}
      </span>
      <Music className="h-3.5 w-3.5 shrink-0 text-muted-foreground" />
      <div className="min-w-0 flex-1">
        <p className="truncate text-sm">{track.title}</p>
        {(details.length > 0 || !track.master_file_id) && (
          <p className="flex gap-2 text-xs text-muted-foreground">
            {details.map((part, at) => (
              <span key={at}>{part}</span>
            ))}
            {!track.master_file_id && <span className="text-yellow-700 dark:text-yellow-300">No master file</span>}
          </p>
        )}
      </div>
      {track.isrc && <span className="hidden shrink-0 font-mono text-xs text-muted-foreground xl:block">{track.isrc}</span>}
      <div className="flex shrink-0 items-center gap-0.5 opacity-0 focus-within:opacity-100 group-hover:opacity-100">
        <Button
          variant="ghost"
          size="icon"
          title={playTitle}
          aria-label={playTitle}
          disabled={!track.master_file_path || support === '' || (active && loading)}
          onClick={() => (active ? toggle() : play(track))}
        >
          {active && loading ? (
            <Loader2 className="h-3.5 w-3.5 animate-spin" />
          ) : active && playing ? (
            <Pause className="h-3.5 w-3.5" />
          ) : (
            <Play className="h-3.5 w-3.5" />
          )}
        </Button>
        <Button variant="ghost" size="icon" title="Edit track" aria-label="Edit track" onClick={() => onEdit(track)}>
          <Pencil className="h-3.5 w-3.5" />
        </Button>
        <Button
          variant="ghost"
          size="icon"
          title="Delete track"
          aria-label="Delete track"
          className="text-destructive-text hover:text-destructive-text"
          onClick={() => onDelete(track.id)}
        >
          <Trash2 className="h-3.5 w-3.5" />
        </Button>
      </div>
    </li>
  );
}

// Numbers follow the place in the list, so a move renumbers every track.
export function movedTracks(tracks: Track[], from: number, to: number): Track[] {
  return arrayMove(tracks, from, to).map((track, at) => ({ ...track, order_index: at, track_number: at + 1 }));
}

export interface ProjectTrackListProps {
  projectId: string;
  projectName: string;
  defaults: TrackDefaults;
}

interface DialogState {
  open: boolean;
  track?: Track;
}

export function ProjectTrackList({ projectId, projectName, defaults }: ProjectTrackListProps) {
  const player = useAudioPlayer();
  const [tracks, setTracks] = useState<Track[]>([]);
  const [loading, setLoading] = useState(true);
  const [dialog, setDialog] = useState<DialogState>({ open: false });
  const [toDelete, setToDelete] = useState<string | null>(null);
  const sensors = useSensors(useSensor(PointerSensor, { activationConstraint: { distance: 8 } }));

  const loadTracks = useCallback(async () => {
    try {
      setTracks(await DataService.getTracks(projectId));
    } catch (error) {
      console.error('Failed to load tracks:', error);
    } finally {
      setLoading(false);
    }
  }, [projectId]);

  useEffect(() => {
    void loadTracks();
  }, [loadTracks]);

  const onDragEnd = ({ active, over }: DragEndEvent) => {
    if (!over || over.id === active.id) return;
    const from = tracks.findIndex((track) => track.id === active.id);
    const to = tracks.findIndex((track) => track.id === over.id);
    if (from < 0 || to < 0) return;
    const next = movedTracks(tracks, from, to);
    setTracks(next);
    DataService.reorderTracks(next.map((track, at) => ({ id: track.id, orderIndex: at }))).catch((error: unknown) => {
      console.error('Failed to reorder tracks:', error);
      void loadTracks();
    });
  };

  const deleteTrack = async (id: string) => {
    setToDelete(null);
    try {
      await DataService.deleteTrack(id);
      setTracks((current) => current.filter((track) => track.id !== id));
    } catch (error) {
      console.error('Failed to delete track:', error);
    }
  };

  const closeDialog = (saved?: Track) => {
    setDialog({ open: false });
    if (saved) void loadTracks();
  };

  const doomed = tracks.find((track) => track.id === toDelete);
  const openAdd = () => setDialog({ open: true });

  return (
    <section className="grid grid-cols-[minmax(0,1fr)] gap-2">
      <SectionHeading title="Tracks">
        <Button variant="outline" size="sm" onClick={openAdd}>
          <Plus className="h-3.5 w-3.5" />
          Add Track
        </Button>
      </SectionHeading>
      {loading ? (
        <p className="text-xs text-muted-foreground">Loading…</p>
      ) : tracks.length === 0 ? (
        <EmptyBox icon={<Music className="h-5 w-5" />} text="No tracks yet." action="Add the first track" onAction={openAdd} />
      ) : (
        <DndContext
          sensors={sensors}
          collisionDetection={closestCenter}
          modifiers={[restrictToVerticalAxis]}
          onDragEnd={onDragEnd}
        >
          <SortableContext items={tracks.map((track) => track.id)} strategy={verticalListSortingStrategy}>
            <ul data-testid="track-list" className="divide-y rounded-lg border">
              {tracks.map((track, index) => (
                <TrackRow
                  key={track.id}
                  track={track}
                  index={index}
                  onEdit={(edited) => setDialog({ open: true, track: edited })}
                  onDelete={setToDelete}
                  activeTrack={player.track}
                  playing={player.playing}
                  loading={player.loading}
                  toggle={player.toggle}
                  play={player.play}
                  canPlayExt={formatSupportOf}
                />
              ))}
            </ul>
          </SortableContext>
        </DndContext>
      )}
      <TrackDialog
        open={dialog.open}
        projectId={projectId}
        projectName={projectName}
        nextTrackNumber={tracks.length + 1}
        defaults={defaults}
        track={dialog.track}
        onClose={closeDialog}
      />
      <ConfirmDelete
        open={toDelete !== null}
        title="Delete Track"
        text={
          doomed?.master_file_id
            ? 'Are you sure? This will permanently delete the track, its metadata and its master audio file in the project folder on disk. This cannot be undone.'
            : 'Are you sure? This will permanently delete the track and its metadata. This cannot be undone.'
        }
        onCancel={() => setToDelete(null)}
        onDelete={() => toDelete && void deleteTrack(toDelete)}
      />
    </section>
  );
}
