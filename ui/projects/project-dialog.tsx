import { Check, Disc3, Layers, Mic, Music, type LucideIcon } from 'lucide-react';
import { useEffect, useState, type ComponentProps } from 'react';
import { DataService } from '../api/client';
import { partlyCreated, saveFailedText } from '../api/failure';
import type { Artist, Project, ProjectInput } from '../api/types';
import { useLibraryPath } from '../shell/library-path';
import { Button } from '../kit/button';
import { cn } from '../kit/cn';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '../kit/dialog';
import { AlertInView } from '../kit/feedback';
import { Input, Textarea } from '../kit/input';
import { labelOf } from '../kit/reference-tables';
import { Combobox } from '../kit/widgets';
import { Field } from '../records/field';
import { projectStatuses } from '../records/project-tables';
import { useKeptProjects } from './kept-projects';

export interface ProjectDialogProps {
  open: boolean;
  project: Project | null;
  onClose: (saved: boolean) => void;
}

export const projectDialogSteps = ['Type', 'Details', 'Artist', 'Summary'] as const;

interface TypeCard {
  value: string;
  label: string;
  description: string;
  icon: LucideIcon;
}

export const projectTypeCards: readonly TypeCard[] = [
  { value: 'single', label: 'Single', description: '1–3 tracks', icon: Disc3 },
  { value: 'ep', label: 'EP', description: '4–6 tracks', icon: Music },
  { value: 'lp', label: 'LP / Album', description: '7+ tracks', icon: Layers },
  { value: 'general_audio', label: 'General Audio', description: 'Podcast, sound design', icon: Mic },
];

function namePlaceholder(type: string): string {
  if (type === 'single') return 'e.g. "Blue Lights"';
  if (type === 'ep') return 'e.g. "Summer Sounds EP"';
  return 'Project name';
}

interface Fields {
  type: string;
  name: string;
  status: string;
  notes: string;
  artistId: string;
}

function fieldsOf(project: Project | null): Fields {
  return {
    type: project?.type ?? '',
    name: project?.name ?? '',
    status: project?.status ?? 'planning',
    notes: project?.notes ?? '',
    artistId: project?.primary_artist_id ?? '',
  };
}

// Every field goes: "No artist" as an empty id, which removes the artist, and cleared
// notes as an empty text.
function updateOf(fields: Fields): ProjectInput {
  return {
    name: fields.name.trim(),
    project_type: fields.type,
    status: fields.status,
    primary_artist_id: fields.artistId,
    notes: fields.notes,
  };
}

// What the stored record still lacks of the form: after a create whose status update failed,
// a retry sends only that, never a second create.
function missingFrom(stored: Project, fields: Fields): ProjectInput {
  const wanted = updateOf(fields);
  const missing: ProjectInput = {};
  if (wanted.name !== stored.name) missing.name = wanted.name;
  if (wanted.project_type !== stored.type) missing.project_type = wanted.project_type;
  if (wanted.status !== stored.status) missing.status = wanted.status;
  if (wanted.primary_artist_id !== (stored.primary_artist_id ?? '')) missing.primary_artist_id = wanted.primary_artist_id;
  if (wanted.notes !== (stored.notes ?? '')) missing.notes = wanted.notes;
  return missing;
}

export function ProjectDialog({ open, project, onClose: closeAs }: ProjectDialogProps) {
  const libraryPath = useLibraryPath();
  const keptProjects = useKeptProjects();
  // Whoever opened the dialog hears of a save from the modal host; the kept projects list from here.
  const onClose = (saved: boolean) => {
    if (saved) keptProjects?.changed();
    closeAs(saved);
  };
  const [created, setCreated] = useState<Project | null>(null);
  const [step, setStep] = useState(0);
  const [fields, setFields] = useState<Fields>(() => fieldsOf(project));
  const [artists, setArtists] = useState<Artist[]>([]);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState('');

  const projectId = project?.id;
  useEffect(() => {
    if (!open) return;
    setCreated(null);
    setStep(0);
    setFields(fieldsOf(project));
    setError('');
    DataService.getArtists().then(setArtists, () => {});
    // The form is filled again only when it opens or its record changes, not on every new copy of the record.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open, projectId]);

  const record = project ?? created;
  const editing = record !== null;
  const set = (changes: Partial<Fields>) => setFields((current) => ({ ...current, ...changes }));
  const hasName = fields.name.trim() !== '';
  const typeCard = projectTypeCards.find((card) => card.value === fields.type);
  const artistOptions = [
    { value: '', label: 'No artist' },
    ...artists.map((artist) => ({ value: artist.id, label: artist.name })),
  ];

  // A project created here exists whatever happens next, so its opener reloads on any close.
  const close = () => onClose(created !== null);

  const save = async () => {
    if (!hasName || !fields.type) {
      setError('Name and type are required');
      return;
    }
    // Picking the chosen status again empties it; a project cannot be stored without one.
    if (!fields.status) {
      setError('Status is required: choose one under Details.');
      return;
    }
    setSaving(true);
    setError('');
    let made: Project | null = null;
    try {
      if (record) {
        await DataService.updateProject(record.id, created ? missingFrom(created, fields) : updateOf(fields));
      } else {
        made = await DataService.createProject({
          name: fields.name.trim(),
          project_type: fields.type,
          library_path: libraryPath,
          primary_artist_id: fields.artistId || undefined,
          notes: fields.notes || undefined,
        });
        if (fields.status !== 'planning') await DataService.updateProject(made.id, { status: fields.status });
      }
      onClose(true);
    } catch (failure) {
      console.error(failure);
      setError(
        made
          ? partlyCreated(
              `Project "${made.name}"`,
              `its status was not set to ${labelOf(projectStatuses, fields.status)}`,
              failure,
              `Press Save Changes to set it again, or Cancel to keep it as ${labelOf(projectStatuses, 'planning')}.`,
            ).message
          : saveFailedText(failure),
      );
      if (made) {
        setCreated(made);
        setStep(1);
      }
    } finally {
      setSaving(false);
    }
  };

  const reachable = (index: number) => index === 0 || (fields.type !== '' && (index === 1 || hasName));
  const stepComplete = [fields.type !== '', hasName, true][step] ?? true;

  const typeCards = (
    <div className="grid grid-cols-2 gap-3">
      {projectTypeCards.map(({ value, label, description, icon: Icon }) => {
        const chosen = fields.type === value;
        return (
          <button
            key={value}
            type="button"
            aria-pressed={chosen}
            onClick={() => set({ type: value })}
            className={cn(
              'flex flex-col items-start gap-1 rounded-lg border p-3 text-left transition-colors hover:bg-accent',
              chosen && 'border-primary bg-primary/10 hover:bg-primary/10',
            )}
          >
            <Icon className={cn('h-5 w-5', chosen ? 'text-primary' : 'text-muted-foreground')} aria-hidden="true" />
            <span className="text-sm font-medium">{label}</span>
            <span className="text-xs text-muted-foreground">{description}</span>
          </button>
        );
      })}
    </div>
  );

  const nameField = (placeholder: string, onEnter?: () => void) => (
    <Field label="Project Name" htmlFor="project-name" required>
      <Input
        id="project-name"
        autoFocus
        value={fields.name}
        placeholder={placeholder}
        onChange={(event) => set({ name: event.target.value })}
        onKeyDown={
          onEnter &&
          ((event) => {
            if (event.key === 'Enter') {
              event.preventDefault();
              onEnter();
            }
          })
        }
      />
    </Field>
  );
  const statusField = (label: string) => (
    <ChoiceField
      label={label}
      options={projectStatuses}
      value={fields.status}
      onValueChange={(status) => set({ status })}
      placeholder="Select status..."
    />
  );
  const notesField = (placeholder: string) => (
    <Field label="Notes" htmlFor="project-notes">
      <Textarea
        id="project-notes"
        rows={3}
        value={fields.notes}
        placeholder={placeholder}
        onChange={(event) => set({ notes: event.target.value })}
      />
    </Field>
  );
  const artistField = (
    <ChoiceField
      label="Primary Artist"
      options={artistOptions}
      value={fields.artistId}
      onValueChange={(artistId) => set({ artistId })}
      placeholder="Search artists..."
    />
  );
  const errorBox = error ? (
    <AlertInView className="border-destructive/50 bg-destructive/10 text-destructive-text" text={error} />
  ) : null;

  const createBody = [
    typeCards,
    <>
      {nameField(namePlaceholder(fields.type), () => hasName && setStep(2))}
      {statusField('Initial Status')}
      {notesField('Any initial notes...')}
    </>,
    <>
      <p className="text-xs text-muted-foreground">Link a primary artist. You can change this later.</p>
      {artistField}
      {artists.length === 0 && (
        <p className="text-xs text-muted-foreground">No artists yet. Skip and add one later.</p>
      )}
    </>,
    <>
      <p className="text-xs text-muted-foreground">Review before creating:</p>
      <dl className="grid grid-cols-[auto_minmax(0,1fr)] gap-x-4 gap-y-1.5 rounded-lg border p-3 text-xs">
        <SummaryLine label="Type" value={typeCard?.label ?? fields.type} />
        <SummaryLine label="Name" value={fields.name} />
        <SummaryLine label="Status" value={labelOf(projectStatuses, fields.status)} />
        <SummaryLine
          label="Artist"
          value={artists.find((artist) => artist.id === fields.artistId)?.name ?? '—'}
        />
        {fields.notes !== '' && <SummaryLine label="Notes" value={fields.notes} />}
      </dl>
      {errorBox}
    </>,
  ];

  const editBody = [
    typeCards,
    <>
      {nameField('Project name')}
      {statusField('Status')}
      {notesField('Notes...')}
    </>,
    artistField,
  ];

  return (
    <Dialog open={open} onOpenChange={(next) => !next && close()}>
      <DialogContent className="max-w-xl" aria-describedby={undefined}>
        <DialogHeader>
          <DialogTitle>{editing ? 'Edit Project' : 'New Project'}</DialogTitle>
          {editing ? (
            <EditTabs current={step} onChoose={setStep} />
          ) : (
            <StepBar current={step} reachable={reachable} onChoose={setStep} />
          )}
        </DialogHeader>
        <div className="flex min-h-[240px] flex-col gap-4 overflow-y-auto px-6 py-4">
          {editing ? (
            <>
              {editBody[step]}
              {errorBox}
            </>
          ) : (
            createBody[step]
          )}
        </div>
        <DialogFooter className="sm:justify-between">
          {editing ? (
            <>
              <Button variant="outline" onClick={close}>
                Cancel
              </Button>
              <Button disabled={saving} onClick={() => void save()}>
                {saving ? 'Saving...' : 'Save Changes'}
              </Button>
            </>
          ) : (
            <>
              {step === 0 ? (
                <Button variant="outline" onClick={close}>
                  Cancel
                </Button>
              ) : (
                <Button variant="outline" onClick={() => setStep(step - 1)}>
                  Back
                </Button>
              )}
              {step < 3 ? (
                <Button disabled={!stepComplete} onClick={() => setStep(step + 1)}>
                  Next
                </Button>
              ) : (
                <Button disabled={saving} onClick={() => void save()}>
                  {saving ? 'Creating...' : 'Create Project'}
                </Button>
              )}
            </>
          )}
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

function ChoiceField({ label, ...combobox }: { label: string } & ComponentProps<typeof Combobox>) {
  return (
    <Field label={label}>
      <Combobox className="w-full" {...combobox} />
    </Field>
  );
}

function SummaryLine({ label, value }: { label: string; value: string }) {
  return (
    <>
      <dt className="text-muted-foreground">{label}</dt>
      <dd className="whitespace-pre-wrap [overflow-wrap:anywhere]">{value}</dd>
    </>
  );
}

function StepBar({
  current,
  reachable,
  onChoose,
}: {
  current: number;
  reachable: (index: number) => boolean;
  onChoose: (index: number) => void;
}) {
  return (
    <ol className="mt-2 flex items-center gap-2" aria-label="Steps">
      {projectDialogSteps.map((name, index) => (
        <li key={name} className="flex items-center gap-2">
          {index > 0 && <span className="h-px w-6 bg-border" aria-hidden="true" />}
          <button
            type="button"
            disabled={!reachable(index)}
            onClick={() => onChoose(index)}
            aria-label={name}
            aria-current={index === current ? 'step' : undefined}
            className={cn(
              'flex h-6 w-6 items-center justify-center rounded-full text-xs font-medium disabled:cursor-default',
              index < current && 'bg-primary text-primary-foreground',
              index === current && 'bg-primary/10 text-primary ring-2 ring-primary/40',
              index > current && 'bg-muted text-muted-foreground',
            )}
          >
            {index < current ? <Check className="h-3.5 w-3.5" aria-hidden="true" /> : index + 1}
          </button>
          <span className={cn('text-xs', index === current ? 'text-foreground' : 'text-muted-foreground')}>
            {name}
          </span>
        </li>
      ))}
    </ol>
  );
}

function EditTabs({ current, onChoose }: { current: number; onChoose: (index: number) => void }) {
  return (
    <div role="tablist" className="mt-2 flex gap-4">
      {projectDialogSteps.slice(0, 3).map((name, index) => (
        <button
          key={name}
          type="button"
          role="tab"
          aria-selected={index === current}
          onClick={() => onChoose(index)}
          className={cn(
            'border-b-2 pb-1 text-xs font-medium',
            index === current ? 'border-primary text-foreground' : 'border-transparent text-muted-foreground',
          )}
        >
          {name}
        </button>
      ))}
    </div>
  );
}
