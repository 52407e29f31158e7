import { ChevronDown, ChevronUp, FileAudio, RotateCcw, X } from 'lucide-react';
import { useEffect, useState } from 'react';
import { DataService } from '../api/client';
import { openDialog } from '../api/host-operations';
import type { CreateTrackInput, MasterFileInfo, ProjectMetadataInput, Track, UpdateTrackInput } from '../api/types';
import { Button } from '../kit/button';
import { cn } from '../kit/cn';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '../kit/dialog';
import { Input, Textarea } from '../kit/input';
import { Alert } from '../kit/feedback';
import { Label } from '../kit/label';
import { genres } from '../kit/reference-tables';
import { Checkbox } from '../kit/toggles';
import { TagInput } from '../kit/widgets';

// The project's defaults as the workspace holds them: each a text or no value, the year as text.
export type TrackDefaults = Partial<ProjectMetadataInput>;

export interface TrackDialogProps {
  open: boolean;
  projectId: string;
  projectName: string;
  nextTrackNumber: number;
  defaults?: TrackDefaults;
  track?: Track | null;
  onClose: (saved?: Track) => void;
}

const textFields = [
  'title',
  'track_number',
  'disc_number',
  'year',
  'album',
  'genre',
  'notes',
  'isrc',
  'iswc',
  'bpm',
  'key',
  'featuring_artists',
  'composer',
  'lyricist',
  'publisher',
  'label',
  'copyright',
] as const;

type TextField = (typeof textFields)[number];
export type TrackForm = Record<TextField, string> & { explicit: boolean };

const defaultedFields = ['album', 'year', 'genre', 'composer', 'publisher', 'label', 'copyright'] as const;

// One shared empty record: a fresh one per render would count as changed defaults and reset the form.
const noDefaults: TrackDefaults = {};

const audioFilter = { name: 'Audio', extensions: ['wav', 'aif', 'aiff', 'flac', 'mp3', 'ogg', 'aac', 'm4a', 'opus'] };

function emptyForm(): TrackForm {
  const form = { explicit: false } as TrackForm;
  for (const key of textFields) form[key] = '';
  return form;
}

export function initialForm(
  track: Track | null | undefined,
  defaults: TrackDefaults,
  projectName: string,
  nextTrackNumber: number,
): TrackForm {
  const form = emptyForm();
  const has = (value: string | null | undefined): value is string => value !== null && value !== undefined;
  if (!track) {
    form.track_number = String(nextTrackNumber);
    form.album = has(defaults.album) ? defaults.album : projectName;
    form.year = has(defaults.year) ? defaults.year : String(new Date().getFullYear());
    for (const key of ['genre', 'composer', 'publisher', 'label', 'copyright'] as const) form[key] = defaults[key] ?? '';
    return form;
  }
  for (const key of textFields) {
    const value = track[key];
    form[key] = value === null || value === undefined ? '' : String(value);
  }
  form.explicit = track.explicit;
  for (const key of defaultedFields) {
    const fallback = defaults[key];
    if (form[key] === '' && fallback) form[key] = fallback;
  }
  return form;
}

const numberOf = (text: string) => {
  if (text.trim() === '') return undefined;
  const value = Number.parseInt(text, 10);
  return Number.isNaN(value) ? undefined : value;
};
const decimalOf = (text: string) => {
  if (text.trim() === '') return undefined;
  const value = Number.parseFloat(text);
  return Number.isNaN(value) ? undefined : value;
};
const given = (text: string) => (text.trim() === '' ? undefined : text.trim());

const numberFields = ['track_number', 'disc_number', 'year', 'bpm'] as const;

type NewTrackValues = Omit<CreateTrackInput, 'project_id'>;
type EditedTrackValues = Omit<UpdateTrackInput, 'id'>;

// The command's input from the form: keys without a value are left out, except that an edit
// sends a field the user cleared (a text or a number) as empty text, so it is stored cleared.
export function trackInput(form: TrackForm, masterFilePath: string): NewTrackValues;
export function trackInput(form: TrackForm, masterFilePath: string, stored: Track): EditedTrackValues;
export function trackInput(form: TrackForm, masterFilePath: string, stored?: Track): EditedTrackValues {
  const wasSet = (key: keyof Track) => {
    const was = stored?.[key];
    return (typeof was === 'string' && was !== '') || typeof was === 'number';
  };
  const textOf = (text: string, key: keyof Track) => given(text) ?? (wasSet(key) ? '' : undefined);
  const numeric = (value: number | undefined, key: keyof Track) => value ?? (wasSet(key) ? ('' as const) : undefined);
  const values: EditedTrackValues = {
    title: form.title,
    track_number: numeric(numberOf(form.track_number), 'track_number'),
    disc_number: numeric(numberOf(form.disc_number), 'disc_number'),
    genre: textOf(form.genre, 'genre'),
    year: numeric(numberOf(form.year), 'year'),
    explicit: form.explicit,
    notes: textOf(form.notes, 'notes'),
    album: textOf(form.album, 'album'),
    isrc: textOf(form.isrc, 'isrc'),
    iswc: textOf(form.iswc, 'iswc'),
    composer: textOf(form.composer, 'composer'),
    lyricist: textOf(form.lyricist, 'lyricist'),
    publisher: textOf(form.publisher, 'publisher'),
    label: textOf(form.label, 'label'),
    copyright: textOf(form.copyright, 'copyright'),
    bpm: numeric(decimalOf(form.bpm), 'bpm'),
    key: textOf(form.key, 'key'),
    featuring_artists: textOf(form.featuring_artists, 'featuring_artists'),
    master_file_path: masterFilePath === '' ? undefined : masterFilePath,
  };
  for (const key of Object.keys(values) as Array<keyof typeof values>) {
    if (values[key] === undefined) delete values[key];
  }
  return values;
}

// The track as stored after an edit: a cleared number reads back as none.
function editedTrack(track: Track, input: EditedTrackValues): Track {
  const edited = { ...track, ...input } as Track;
  for (const key of numberFields) {
    if (input[key] === '') edited[key] = null;
  }
  return edited;
}

export function fileNameOf(path: string): string {
  return path.split(/[/\\]/).pop() ?? path;
}

// "3:07 · 44.1 kHz · 24-bit · Stereo · 1.2 MB", each part only when known.
export function masterDetails(info: MasterFileInfo): string {
  const parts: string[] = [];
  if (info.duration_seconds !== null) {
    const seconds = Math.floor(info.duration_seconds);
    parts.push(`${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`);
  }
  if (info.sample_rate !== null) parts.push(`${(info.sample_rate / 1000).toFixed(1)} kHz`);
  if (info.bit_depth !== null) parts.push(`${info.bit_depth}-bit`);
  if (info.channels !== null) {
    parts.push(info.channels === 2 ? 'Stereo' : info.channels === 1 ? 'Mono' : `${info.channels}ch`);
  }
  if (info.size_bytes !== null) {
    const mebibyte = 1024 * 1024;
    parts.push(
      info.size_bytes < mebibyte
        ? `${Math.round(info.size_bytes / 1024)} KB`
        : `${(info.size_bytes / mebibyte).toFixed(1)} MB`,
    );
  }
  return parts.join(' · ');
}

interface CardInfo {
  filename: string;
  info?: MasterFileInfo;
}

function ResetToDefaultButton({ value, current, onReset }: { value: string | null | undefined; current: string; onReset: (value: string) => void }) {
  if (!value || value === current) return null;
  return (
    <button
      type="button"
      title={`Reset to default: "${value}"`}
      aria-label={`Reset to default: "${value}"`}
      className="absolute right-1.5 top-1/2 -translate-y-1/2 rounded-sm p-0.5 text-muted-foreground hover:bg-accent hover:text-foreground"
      onClick={() => onReset(value)}
    >
      <RotateCcw className="h-3 w-3" />
    </button>
  );
}

export function TrackDialog({
  open,
  projectId,
  projectName,
  nextTrackNumber,
  defaults = noDefaults,
  track,
  onClose,
}: TrackDialogProps) {
  const editing = Boolean(track);
  const [form, setForm] = useState<TrackForm>(emptyForm);
  const [masterPath, setMasterPath] = useState('');
  const [card, setCard] = useState<CardInfo | null>(null);
  const [cardLoading, setCardLoading] = useState(false);
  const [advanced, setAdvanced] = useState(false);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState('');

  useEffect(() => {
    if (!open) return undefined;
    let current = true;
    setForm(initialForm(track, defaults, projectName, nextTrackNumber));
    setMasterPath('');
    setCard(null);
    setError('');
    setAdvanced(false);
    setCardLoading(false);
    if (track?.master_file_id) {
      setCardLoading(true);
      DataService.getMasterFileInfo(track.id)
        .then((info) => {
          if (current && info) setCard({ filename: info.filename, info });
        })
        .catch(() => {})
        .finally(() => {
          if (current) setCardLoading(false);
        });
    }
    return () => {
      current = false;
    };
  }, [open, track, projectName, nextTrackNumber, defaults]);

  const set = <K extends keyof TrackForm>(key: K, value: TrackForm[K]) => setForm((now) => ({ ...now, [key]: value }));

  const chooseFile = async () => {
    try {
      const chosen = await openDialog({ multiple: false, filters: [audioFilter] });
      if (typeof chosen !== 'string') return;
      setMasterPath(chosen);
      setCard({ filename: fileNameOf(chosen) });
    } catch (failure) {
      console.error('Failed to open file dialog:', failure);
    }
  };

  const save = async () => {
    if (form.title.trim() === '') {
      setError('Title is required');
      return;
    }
    setSaving(true);
    setError('');
    try {
      if (track) {
        const input = trackInput(form, masterPath, track);
        await DataService.updateTrack({ id: track.id, ...input });
        onClose(editedTrack(track, input));
      } else {
        onClose(await DataService.createTrack({ project_id: projectId, ...trackInput(form, masterPath), title: form.title }));
      }
    } catch (failure) {
      setError(String(failure));
    } finally {
      setSaving(false);
    }
  };

  const albumDefault = defaults.album ?? projectName;

  const field = (
    key: TextField,
    label: string,
    options: { placeholder?: string; reset?: string | null; mono?: boolean; type?: string; min?: number; max?: number; step?: number } = {},
  ) => (
    <div className="grid gap-1.5">
      <Label htmlFor={`track-${key}`}>{label}</Label>
      <div className="relative">
        <Input
          id={`track-${key}`}
          type={options.type}
          min={options.min}
          max={options.max}
          step={options.step}
          value={form[key]}
          placeholder={options.placeholder}
          className={cn(options.mono && 'font-mono', 'reset' in options && 'pr-7')}
          onChange={(event) => set(key, event.target.value)}
        />
        {'reset' in options && (
          <ResetToDefaultButton value={options.reset} current={form[key]} onReset={(value) => set(key, value)} />
        )}
      </div>
    </div>
  );

  return (
    <Dialog open={open} onOpenChange={(next) => !next && onClose()}>
      <DialogContent className="max-w-2xl">
        <DialogHeader>
          <DialogTitle>{editing ? 'Edit Track' : 'Add Track'}</DialogTitle>
          <DialogDescription>
            {editing ? 'Edit track metadata and master file.' : 'Add a new track to this project.'}
          </DialogDescription>
        </DialogHeader>
        <div className="grid content-start gap-3 overflow-y-auto px-6 py-4">
          <div className="grid gap-1.5">
            <Label>
              Master File
              {!editing && <span className="ml-1 font-normal text-muted-foreground">(optional — can add later)</span>}
            </Label>
            {card ? (
              <div data-testid="master-card" className="flex items-center gap-2 rounded-lg border bg-muted/40 px-3 py-2">
                <FileAudio className="h-5 w-5 shrink-0 text-muted-foreground" />
                <div className="min-w-0 flex-1">
                  <p className="truncate text-xs font-medium">{card.filename}</p>
                  {card.info && (card.info.duration_seconds !== null || card.info.sample_rate !== null) && (
                    <p className="text-xs text-muted-foreground">{masterDetails(card.info)}</p>
                  )}
                </div>
                <Button
                  variant="ghost"
                  size="icon"
                  aria-label="Remove master file"
                  onClick={() => {
                    setMasterPath('');
                    setCard(null);
                  }}
                >
                  <X className="h-3.5 w-3.5" />
                </Button>
              </div>
            ) : (
              <Button variant="outline" size="sm" className="w-fit" disabled={cardLoading} onClick={() => void chooseFile()}>
                <FileAudio className="h-3.5 w-3.5" />
                {cardLoading ? 'Loading…' : 'Choose File'}
              </Button>
            )}
          </div>
          <div className="grid gap-1.5">
            <Label htmlFor="track-title">
              Title <span className="text-destructive-text">*</span>
            </Label>
            <Input
              id="track-title"
              value={form.title}
              placeholder="Track title"
              onChange={(event) => set('title', event.target.value)}
            />
          </div>
          <div className="grid grid-cols-3 gap-3">
            {field('track_number', 'Track #', { type: 'number', min: 1, placeholder: '1' })}
            {field('disc_number', 'Disc #', { type: 'number', min: 1, placeholder: '1' })}
            {field('year', 'Year', { type: 'number', min: 1900, max: 2099, placeholder: '2024', reset: defaults.year })}
          </div>
          {field('album', 'Album', { placeholder: projectName, reset: albumDefault })}
          <div className="grid gap-1.5">
            <div className="flex items-center justify-between">
              <Label>Genre</Label>
              {defaults.genre && defaults.genre !== form.genre && (
                <Button variant="link" size="sm" className="h-auto px-0" onClick={() => set('genre', defaults.genre ?? '')}>
                  Use default
                </Button>
              )}
            </div>
            <TagInput value={form.genre} onChange={(value) => set('genre', value)} suggestions={genres} />
          </div>
          <label className="flex w-fit items-center gap-2 text-xs">
            <Checkbox checked={form.explicit} onCheckedChange={(checked) => set('explicit', checked === true)} />
            Explicit content
          </label>
          <div className="grid gap-1.5">
            <Label htmlFor="track-notes">Notes</Label>
            <Textarea
              id="track-notes"
              rows={2}
              value={form.notes}
              placeholder="Internal notes…"
              onChange={(event) => set('notes', event.target.value)}
            />
          </div>
          <Button variant="ghost" size="sm" className="w-full" onClick={() => setAdvanced((shown) => !shown)}>
            {advanced ? 'Hide' : 'Show'} advanced metadata
            {advanced ? <ChevronUp className="h-3.5 w-3.5" /> : <ChevronDown className="h-3.5 w-3.5" />}
          </Button>
          {advanced && (
            <div className="grid gap-3">
              <div className="grid grid-cols-2 gap-3">
                {field('isrc', 'ISRC', { placeholder: 'CC-XXX-YY-NNNNN', mono: true })}
                {field('iswc', 'ISWC', { placeholder: 'T-000.000.000-0', mono: true })}
              </div>
              <div className="grid grid-cols-2 gap-3">
                {field('bpm', 'BPM', { type: 'number', step: 0.01, placeholder: '120' })}
                {field('key', 'Key', { placeholder: 'e.g. Am, C#' })}
              </div>
              {field('featuring_artists', 'Featuring Artists', { placeholder: 'Comma-separated names' })}
              <div className="grid grid-cols-2 gap-3">
                {field('composer', 'Composer', { reset: defaults.composer })}
                {field('lyricist', 'Lyricist')}
              </div>
              <div className="grid grid-cols-2 gap-3">
                {field('publisher', 'Publisher', { reset: defaults.publisher })}
                {field('label', 'Label', { reset: defaults.label })}
              </div>
              {field('copyright', 'Copyright', { placeholder: '© 2024 Artist Name', reset: defaults.copyright })}
            </div>
          )}
          {error && (
            <Alert className="border-destructive/50 bg-destructive/10 text-destructive-text">
              {error}
            </Alert>
          )}
        </div>
        <DialogFooter>
          <Button variant="outline" size="sm" disabled={saving} onClick={() => onClose()}>
            Cancel
          </Button>
          <Button size="sm" disabled={saving} onClick={() => void save()}>
            {saving ? 'Saving…' : editing ? 'Save Changes' : 'Add Track'}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
