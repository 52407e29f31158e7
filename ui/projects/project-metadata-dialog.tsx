import { X } from 'lucide-react';
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { DataService, yearNumber } from '../api/client';
import type { ProjectMetadataInput } from '../api/types';
import { Button } from '../kit/button';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '../kit/dialog';
import { Input } from '../kit/input';
import { Alert } from '../kit/feedback';
import { Label } from '../kit/label';
import { cn, frameFocusRing } from '../kit/utils';
import { splitTags } from '../kit/widgets/tag-input';

export interface ProjectMetadataDialogProps {
  open: boolean;
  projectId: string;
  projectName: string;
  onClose: (saved?: ProjectMetadataInput) => void;
}

type MetadataForm = Partial<ProjectMetadataInput>;

interface GenreChipsInputProps {
  value: string;
  onChange: (value: string) => void;
}

export function GenreChipsInput({ value, onChange }: GenreChipsInputProps) {
  const [text, setText] = useState('');
  const field = useRef<HTMLInputElement>(null);
  const chips = splitTags(value);

  const add = () => {
    const genre = text.trim();
    if (genre !== '' && !chips.includes(genre)) onChange([...chips, genre].join(', '));
    setText('');
  };
  const remove = (genre: string) => onChange(chips.filter((chip) => chip !== genre).join(', '));

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter' || event.key === ',') {
      event.preventDefault();
      add();
    } else if (event.key === 'Backspace' && text === '' && chips.length > 0) {
      remove(chips[chips.length - 1]!);
    }
  };

  return (
    <div
      className={cn('flex min-h-7 w-full flex-wrap items-center gap-1 rounded-lg border border-input bg-background px-2 py-1 text-xs', frameFocusRing)}
      onClick={() => field.current?.focus()}
    >
      {chips.map((chip, index) => (
        <span key={`${index}:${chip}`} className="inline-flex items-center gap-1 rounded-md bg-secondary px-1.5 py-0.5">
          {chip}
          <button
            type="button"
            aria-label={`Remove ${chip}`}
            className="rounded-sm opacity-70 hover:opacity-100"
            onClick={(event) => {
              event.stopPropagation();
              remove(chip);
            }}
          >
            <X className="h-3 w-3" />
          </button>
        </span>
      ))}
      <input
        ref={field}
        id="metadata-genre"
        value={text}
        placeholder={chips.length === 0 ? 'Type genre, press Enter…' : ''}
        className="min-w-[80px] flex-1 bg-transparent outline-none placeholder:text-muted-foreground"
        onChange={(event) => setText(event.target.value)}
        onKeyDown={onKeyDown}
        onBlur={() => {
          if (text !== '') add();
        }}
      />
    </div>
  );
}

// The reply as the form holds it: every key, the year as the text of its field.
function formOf(metadata: Awaited<ReturnType<typeof DataService.getProjectMetadata>>): MetadataForm {
  return { ...metadata, year: metadata.year === null ? '' : String(metadata.year) };
}

export function ProjectMetadataDialog({ open, projectId, projectName, onClose }: ProjectMetadataDialogProps) {
  const [form, setForm] = useState<MetadataForm>({});
  const [loading, setLoading] = useState(false);
  const [saving, setSaving] = useState(false);
  // Saving writes every default at once, so a form that never loaded must not be saved over them.
  const [loadError, setLoadError] = useState('');

  useEffect(() => {
    if (!open) return undefined;
    let current = true;
    setLoading(true);
    setLoadError('');
    setForm({});
    DataService.getProjectMetadata(projectId)
      .then((metadata) => {
        if (current) setForm(formOf(metadata));
      })
      .catch((error: unknown) => {
        if (current) setLoadError(String(error));
      })
      .finally(() => {
        if (current) setLoading(false);
      });
    return () => {
      current = false;
    };
  }, [open, projectId]);

  const set = (key: keyof ProjectMetadataInput) => (value: string) => setForm((now) => ({ ...now, [key]: value }));

  const save = async () => {
    setSaving(true);
    const record: ProjectMetadataInput = {
      album: form.album ?? null,
      year: form.year ?? null,
      genre: form.genre ?? null,
      composer: form.composer ?? null,
      publisher: form.publisher ?? null,
      label: form.label ?? null,
      copyright: form.copyright ?? null,
    };
    try {
      await DataService.setProjectMetadata(projectId, record);
      // Handed back as stored: an empty year field is no year, not an empty one.
      const year = yearNumber(record.year);
      onClose({ ...record, year: year === null ? null : String(year) });
    } catch (error) {
      console.error('Failed to save metadata:', error);
    } finally {
      setSaving(false);
    }
  };

  const field = (key: keyof ProjectMetadataInput, label: string, placeholder?: string) => (
    <div className="grid gap-1.5">
      <Label htmlFor={`metadata-${key}`}>{label}</Label>
      <Input
        id={`metadata-${key}`}
        value={form[key] ?? ''}
        placeholder={placeholder}
        onChange={(event) => set(key)(event.target.value)}
      />
    </div>
  );

  return (
    <Dialog open={open} onOpenChange={(next) => !next && onClose()}>
      <DialogContent className="max-w-lg">
        <DialogHeader>
          <DialogTitle>Project Metadata Defaults</DialogTitle>
          <DialogDescription>
            These defaults fill in blank fields when adding or editing tracks for{' '}
            <span className="font-semibold text-foreground">{projectName}</span>. Existing track values are not
            overwritten.
          </DialogDescription>
        </DialogHeader>
        <div className="grid content-start gap-3 overflow-y-auto px-6 py-4">
          {loading ? (
            <p className="text-xs text-muted-foreground">Loading…</p>
          ) : loadError ? (
            <Alert className="border-destructive/50 bg-destructive/10 text-destructive-text">
              Failed to load the saved defaults: {loadError}. Close the dialog and open it again to retry.
            </Alert>
          ) : (
            <>
              {field('album', 'Album', projectName)}
              <div className="grid w-1/2 gap-1.5 pr-1.5">
                <Label htmlFor="metadata-year">Year</Label>
                <Input
                  id="metadata-year"
                  type="number"
                  min={1900}
                  max={2099}
                  value={form.year ?? ''}
                  placeholder={String(new Date().getFullYear())}
                  onChange={(event) => set('year')(event.target.value)}
                />
              </div>
              <div className="grid gap-1.5">
                <Label htmlFor="metadata-genre">Genre</Label>
                <GenreChipsInput value={form.genre ?? ''} onChange={set('genre')} />
              </div>
              <div className="grid grid-cols-2 gap-3">
                {field('composer', 'Composer')}
                {field('publisher', 'Publisher')}
              </div>
              <div className="grid grid-cols-2 gap-3">
                {field('label', 'Label')}
                {field('copyright', 'Copyright', '© 2024 Artist Name')}
              </div>
            </>
          )}
        </div>
        <DialogFooter>
          <Button variant="outline" size="sm" disabled={saving} onClick={() => onClose()}>
            Cancel
          </Button>
          <Button size="sm" disabled={loading || saving || loadError !== ''} onClick={() => void save()}>
            {saving ? 'Saving…' : 'Save Defaults'}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
