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
import { Check, GripVertical, Music } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { DataService } from '../api/client';
import type { Track } from '../api/types';
import { Button } from '../kit/button';
import { cn } from '../kit/cn';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '../kit/dialog';
import { Input, Textarea } from '../kit/input';
import { Label } from '../kit/label';
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from '../kit/select';
import { StatusBadge } from '../kit/status-badge';
import { Checkbox, Switch } from '../kit/toggles';
import {
  bitDepths,
  bitrates,
  defaultSelection,
  formatArgument,
  formatSummary,
  initialSettings,
  kindBadges,
  lufsRefusal,
  outputFormats,
  sampleRates,
  settingsValid,
  type FormatSettings,
  type OutputFormat,
} from './output-formats';

export interface ReleaseWizardProps {
  open: boolean;
  projectId: string;
  onClose: (created: boolean) => void;
}

const steps = ['Info', 'Tracks', 'Formats', 'Summary'];
const createFailed = 'Failed to create release. Please try again.';
// Radix Select cannot hold an item whose value is the empty text.
const keepSource = 'keep';

const plural = (count: number, word: string) => `${count} ${word}${count === 1 ? '' : 's'}`;

function StepIndicator({ current }: { current: number }) {
  return (
    <ol aria-label="Steps" className="flex items-center gap-2 pt-2">
      {steps.map((name, index) => {
        const done = index < current;
        const active = index === current;
        return (
          <li key={name} aria-current={active ? 'step' : undefined} className="flex items-center gap-2">
            <span
              className={cn(
                'flex h-5 w-5 shrink-0 items-center justify-center rounded-full text-[10px] font-semibold',
                done && 'bg-primary text-primary-foreground',
                active && 'border-2 border-primary bg-primary/10 text-primary',
                !done && !active && 'bg-muted text-muted-foreground',
              )}
            >
              {done ? <Check className="h-3 w-3" aria-hidden="true" /> : index + 1}
            </span>
            <span className={cn('text-xs', active ? 'font-medium text-foreground' : 'text-muted-foreground')}>{name}</span>
            {index < steps.length - 1 && <span aria-hidden="true" className="h-px w-6 bg-border" />}
          </li>
        );
      })}
    </ol>
  );
}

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
        className="keep-cursor cursor-grab touch-none rounded text-muted-foreground hover:text-foreground"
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

interface FormatCardProps {
  row: OutputFormat;
  selected: boolean;
  settings: FormatSettings;
  onToggle: () => void;
  onChange: (change: Partial<FormatSettings>) => void;
}

function FormatCard({ row, selected, settings, onToggle, onChange }: FormatCardProps) {
  const badge = kindBadges[row.type];
  const lossy = row.type === 'lossy';
  const id = (field: string) => `release-${row.id}-${field}`;
  const lufsValid = settingsValid(settings);
  return (
    <div
      data-testid={`format-${row.id}`}
      className={cn('rounded-lg border', selected ? 'border-primary ring-1 ring-primary/30' : 'border-border')}
    >
      <button
        type="button"
        aria-pressed={selected}
        onClick={onToggle}
        className="flex w-full items-center gap-2 rounded-lg px-3 py-2 text-left hover:bg-accent/50"
      >
        <span
          aria-hidden="true"
          className={cn(
            'flex h-4 w-4 shrink-0 items-center justify-center rounded border',
            selected ? 'border-primary bg-primary text-primary-foreground' : 'border-input',
          )}
        >
          {selected && <Check className="h-3 w-3" />}
        </span>
        <span className="flex-1 text-sm font-bold">{row.label}</span>
        <StatusBadge color={badge.color}>{badge.text}</StatusBadge>
      </button>
      {selected && (
        <div className="flex flex-col gap-3 border-t px-3 py-3">
          <div className="grid grid-cols-2 gap-3">
            <div className="flex flex-col gap-1.5">
              <Label htmlFor={id('quality')}>{lossy ? 'Bitrate' : 'Bit depth'}</Label>
              <Select
                value={String(lossy ? settings.bitrate : settings.bit_depth)}
                onValueChange={(value) => onChange(lossy ? { bitrate: Number(value) } : { bit_depth: Number(value) })}
              >
                <SelectTrigger id={id('quality')} className="w-full">
                  <SelectValue />
                </SelectTrigger>
                <SelectContent>
                  {(lossy ? bitrates : bitDepths).map((value) => (
                    <SelectItem key={value} value={String(value)}>
                      {lossy ? `${value} kbps` : `${value}-bit`}
                    </SelectItem>
                  ))}
                </SelectContent>
              </Select>
            </div>
            <div className="flex flex-col gap-1.5">
              <Label htmlFor={id('rate')}>Sample rate</Label>
              <Select
                value={settings.sample_rate === null ? keepSource : String(settings.sample_rate)}
                onValueChange={(value) => onChange({ sample_rate: value === keepSource ? null : Number(value) })}
              >
                <SelectTrigger id={id('rate')} className="w-full">
                  <SelectValue />
                </SelectTrigger>
                <SelectContent>
                  {sampleRates.map((rate) => (
                    <SelectItem key={rate.label} value={rate.value === null ? keepSource : String(rate.value)}>
                      {rate.label}
                    </SelectItem>
                  ))}
                </SelectContent>
              </Select>
            </div>
          </div>
          <div className="flex items-center gap-2">
            <Switch
              id={id('normalize')}
              checked={settings.normalize}
              onCheckedChange={(normalize) => onChange({ normalize })}
            />
            <Label htmlFor={id('normalize')}>Normalize loudness</Label>
          </div>
          {settings.normalize && (
            <div className="flex flex-col gap-1.5">
              <Label htmlFor={id('lufs')}>LUFS target</Label>
              <Input
                id={id('lufs')}
                type="number"
                step={0.5}
                min={-24}
                max={-6}
                value={settings.lufs_target}
                aria-invalid={!lufsValid}
                aria-describedby={lufsValid ? undefined : id('lufs-error')}
                onChange={(event) => onChange({ lufs_target: event.target.value })}
                className={cn('w-28 dark:[color-scheme:dark]', !lufsValid && 'border-destructive')}
              />
              {!lufsValid && (
                <p id={id('lufs-error')} className="text-xs text-destructive-text">
                  {lufsRefusal}
                </p>
              )}
            </div>
          )}
        </div>
      )}
    </div>
  );
}

function SummaryRow({ label, value }: { label: string; value: string }) {
  return (
    <>
      <dt className="text-muted-foreground">{label}</dt>
      <dd className="min-w-0 break-words">{value}</dd>
    </>
  );
}

// Defines a release of one project: name, ordered tracks and output formats; ends with one create_release.
export function ReleaseWizard({ open, projectId, onClose }: ReleaseWizardProps) {
  const [step, setStep] = useState(0);
  const [name, setName] = useState('');
  const [versionLabel, setVersionLabel] = useState('');
  const [notes, setNotes] = useState('');
  const [tracks, setTracks] = useState<Track[]>([]);
  const [ordered, setOrdered] = useState<Track[]>([]);
  const [included, setIncluded] = useState<Set<string>>(() => new Set());
  const [loading, setLoading] = useState(false);
  const [selected, setSelected] = useState<Set<string>>(() => new Set(defaultSelection));
  const [settings, setSettings] = useState<Record<string, FormatSettings>>(initialSettings);
  const [creating, setCreating] = useState(false);
  const [error, setError] = useState('');
  // A release created in this opening is never created again, whatever fails after it.
  const created = useRef(false);
  const busy = useRef(false);

  useEffect(() => {
    if (!open) return;
    let current = true;
    setStep(0);
    setName('');
    setVersionLabel('');
    setNotes('');
    setSelected(new Set(defaultSelection));
    setSettings(initialSettings());
    setError('');
    created.current = false;
    setLoading(true);
    DataService.getTracks(projectId)
      .then((loaded) => {
        if (!current) return;
        setTracks(loaded);
        setOrdered(loaded);
        setIncluded(new Set(loaded.map((track) => track.id)));
      })
      .catch((failure: unknown) => {
        if (current) console.error('Failed to load tracks:', failure);
      })
      .finally(() => {
        if (current) setLoading(false);
      });
    return () => {
      current = false;
    };
  }, [open, projectId]);

  const sensors = useSensors(
    useSensor(PointerSensor, { activationConstraint: { distance: 4 } }),
    useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates }),
  );

  const includedTracks = ordered.filter((track) => included.has(track.id));
  const selectedFormats = outputFormats.filter((row) => selected.has(row.id));
  const stepValid = [
    name.trim() !== '',
    includedTracks.length > 0,
    selectedFormats.length > 0 && selectedFormats.every((row) => settingsValid(settings[row.id]!)),
    true,
  ];
  const everyStepValid = stepValid.every(Boolean);

  const include = (id: string, yes: boolean) =>
    setIncluded((current) => {
      const next = new Set(current);
      if (yes) next.add(id);
      else next.delete(id);
      return next;
    });

  const toggleFormat = (id: string) =>
    setSelected((current) => {
      const next = new Set(current);
      if (!next.delete(id)) next.add(id);
      return next;
    });

  const changeSettings = (id: string, change: Partial<FormatSettings>) =>
    setSettings((current) => ({ ...current, [id]: { ...current[id]!, ...change } }));

  const onDragEnd = ({ active, over }: DragEndEvent) => {
    if (!over || active.id === over.id) return;
    setOrdered((current) => {
      const from = current.findIndex((track) => track.id === active.id);
      const to = current.findIndex((track) => track.id === over.id);
      return from < 0 || to < 0 ? current : arrayMove(current, from, to);
    });
  };

  const create = async () => {
    if (busy.current || !everyStepValid) return;
    busy.current = true;
    setCreating(true);
    setError('');
    try {
      if (!created.current) {
        await DataService.createRelease({
          projectId,
          name: name.trim(),
          versionLabel: versionLabel.trim() || undefined,
          notes: notes.trim() || undefined,
          trackIds: includedTracks.map((track) => track.id),
          formats: selectedFormats.map((row) => formatArgument(row, settings[row.id]!)),
        });
        created.current = true;
      }
      onClose(true);
    } catch (failure) {
      console.error('Failed to create release:', failure);
      setError(createFailed);
    } finally {
      busy.current = false;
      setCreating(false);
    }
  };

  return (
    <Dialog open={open} onOpenChange={(next) => !next && onClose(false)}>
      <DialogContent className="max-w-xl" aria-describedby={undefined}>
        <DialogHeader>
          <DialogTitle>New Release</DialogTitle>
          <StepIndicator current={step} />
        </DialogHeader>
        <div className="min-h-0 overflow-y-auto px-6 py-4">
          {step === 0 && (
            <div className="flex flex-col gap-4">
              <div className="flex flex-col gap-1.5">
                <Label htmlFor="release-name">
                  Release Name <span className="text-destructive-text">*</span>
                </Label>
                <Input
                  id="release-name"
                  value={name}
                  placeholder='e.g. "Blue Lights"'
                  onChange={(event) => setName(event.target.value)}
                  onKeyDown={(event) => {
                    if (event.key === 'Enter' && stepValid[0]) setStep(1);
                  }}
                />
              </div>
              <div className="flex flex-col gap-1.5">
                <Label htmlFor="release-version">Version Label</Label>
                <Input
                  id="release-version"
                  value={versionLabel}
                  placeholder='e.g. "Deluxe Edition", "Radio Edit", "Instrumental"'
                  onChange={(event) => setVersionLabel(event.target.value)}
                />
                <p className="text-xs text-muted-foreground">
                  Optional — distinguishes this release from others with the same name.
                </p>
              </div>
              <div className="flex flex-col gap-1.5">
                <Label htmlFor="release-notes">Notes</Label>
                <Textarea
                  id="release-notes"
                  rows={3}
                  value={notes}
                  placeholder="Release notes..."
                  onChange={(event) => setNotes(event.target.value)}
                />
              </div>
            </div>
          )}

          {step === 1 && (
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
          )}

          {step === 2 && (
            <div className="flex flex-col gap-3">
              <p className="text-xs text-muted-foreground">
                Select one or more output formats. Each format can have independent settings.
              </p>
              {outputFormats.map((row) => (
                <FormatCard
                  key={row.id}
                  row={row}
                  selected={selected.has(row.id)}
                  settings={settings[row.id]!}
                  onToggle={() => toggleFormat(row.id)}
                  onChange={(change) => changeSettings(row.id, change)}
                />
              ))}
            </div>
          )}

          {step === 3 && (
            <div className="flex flex-col gap-4 text-xs">
              <dl className="grid grid-cols-[auto_1fr] gap-x-6 gap-y-1.5 rounded-lg border p-3">
                <SummaryRow label="Name" value={name} />
                {versionLabel && <SummaryRow label="Version" value={versionLabel} />}
                <SummaryRow label="Tracks" value={plural(includedTracks.length, 'track')} />
                <SummaryRow label="Formats" value={selectedFormats.map((row) => row.label).join(', ')} />
              </dl>
              {includedTracks.length > 0 && (
                <section className="flex flex-col gap-1">
                  <h3 className="text-xs font-semibold">Track order</h3>
                  <ol aria-label="Track order" className="flex flex-col gap-0.5">
                    {includedTracks.map((track, index) => (
                      <li key={track.id} className="flex gap-2">
                        <span className="w-5 shrink-0 text-right tabular-nums text-muted-foreground">{index + 1}</span>
                        <span className="min-w-0 truncate">{track.title}</span>
                      </li>
                    ))}
                  </ol>
                </section>
              )}
              {selectedFormats.length > 0 && (
                <section className="flex flex-col gap-1">
                  <h3 className="text-xs font-semibold">Output formats</h3>
                  <ul aria-label="Output formats" className="flex flex-col gap-0.5">
                    {selectedFormats.map((row) => (
                      <li key={row.id}>{formatSummary(row, settings[row.id]!)}</li>
                    ))}
                  </ul>
                </section>
              )}
              {error && (
                <p role="alert" className="rounded-lg border border-destructive/50 bg-destructive/10 px-3 py-2 text-destructive-text">
                  {error}
                </p>
              )}
            </div>
          )}
        </div>
        <DialogFooter className="sm:justify-between">
          {step === 0 ? (
            <Button variant="outline" size="sm" onClick={() => onClose(false)}>
              Cancel
            </Button>
          ) : (
            <Button variant="outline" size="sm" onClick={() => setStep(step - 1)}>
              Back
            </Button>
          )}
          {step < 3 ? (
            <Button size="sm" disabled={!stepValid[step]} onClick={() => setStep(step + 1)}>
              Next
            </Button>
          ) : (
            <Button size="sm" disabled={creating} onClick={() => void create()}>
              {creating ? 'Creating…' : 'Create Release'}
            </Button>
          )}
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
