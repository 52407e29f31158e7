import { Check } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { DataService } from '../api/client';
import { errorText, failedText, partlyCreated } from '../api/failure';
import type { Track } from '../api/types';
import { Button } from '../kit/button';
import { cn } from '../kit/cn';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '../kit/dialog';
import { FormatsStep } from './formats-step';
import { InfoStep } from './info-step';
import {
  defaultSelection,
  formatArgument,
  initialSettings,
  lufsRefusal,
  outputFormats,
  settingsValid,
  type FormatSettings,
} from './output-formats';
import { SummaryStep } from './summary-step';
import { TracksStep } from './tracks-step';

export interface ReleaseWizardProps {
  open: boolean;
  projectId: string;
  onClose: (created: boolean) => void;
}

const steps = ['Info', 'Tracks', 'Formats', 'Summary'];

// The back end refuses a release whose project or chosen track was deleted after the wizard read them.
const goneSinceRead = 'FOREIGN KEY constraint failed';
const createFailedText = (failure: unknown) =>
  errorText(failure) === goneSinceRead
    ? `Failed to create release: the project or one of the chosen tracks was deleted after this wizard opened (${goneSinceRead}). ` +
      'Close the wizard and open it again from the project.'
    : failedText('create release', failure);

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
                // Outlined rather than filled: muted digits on the muted fill fall under 4.5:1.
                !done && !active && 'border border-border text-muted-foreground',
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
  const [made, setMade] = useState(false);
  const busy = useRef(false);

  // The host keeps the wizard mounted while closed, so an opening starts over in the render that shows it:
  // the dialog's first picture is then the Info step, whose name field takes the focus.
  const [openedFor, setOpenedFor] = useState<string | null>(null);
  const opening = open ? projectId : null;
  if (opening !== openedFor) {
    setOpenedFor(opening);
    if (opening !== null) {
      setStep(0);
      setName('');
      setVersionLabel('');
      setNotes('');
      setSelected(new Set(defaultSelection));
      setSettings(initialSettings());
      setError('');
      setMade(false);
      setLoading(true);
    }
  }

  useEffect(() => {
    if (!open) return;
    let current = true;
    created.current = false;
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

  const includedTracks = ordered.filter((track) => included.has(track.id));
  const selectedFormats = outputFormats.filter((row) => selected.has(row.id));
  const stepValid = [
    name.trim() !== '',
    includedTracks.length > 0,
    selectedFormats.length > 0 && selectedFormats.every((row) => settingsValid(settings[row.id]!)),
    true,
  ];
  const everyStepValid = stepValid.every(Boolean);
  // The field's own refusal may be scrolled out of sight; the greyed Next says it too.
  const refusedTargets = selectedFormats.filter((row) => !settingsValid(settings[row.id]!)).map((row) => row.label);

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
        setMade(true);
      }
      onClose(true);
    } catch (failure) {
      console.error('Failed to create release:', failure);
      setError(
        created.current
          ? partlyCreated(
              `Release "${name.trim()}"`,
              'the wizard could not close',
              failure,
              'Press Finish to try again; the release is not created a second time.',
            ).message
          : createFailedText(failure),
      );
    } finally {
      busy.current = false;
      setCreating(false);
    }
  };

  return (
    <Dialog open={open} onOpenChange={(next) => !next && onClose(created.current)}>
      <DialogContent className="max-w-xl" aria-describedby={undefined}>
        <DialogHeader>
          <DialogTitle>New Release</DialogTitle>
          <StepIndicator current={step} />
        </DialogHeader>
        <div className="min-h-0 overflow-y-auto px-6 py-4">
          {step === 0 && (
            <InfoStep
              name={name}
              versionLabel={versionLabel}
              notes={notes}
              onName={setName}
              onVersionLabel={setVersionLabel}
              onNotes={setNotes}
              onEnter={() => {
                if (stepValid[0]) setStep(1);
              }}
            />
          )}

          {step === 1 && (
            <TracksStep
              tracks={tracks}
              ordered={ordered}
              included={included}
              includedTracks={includedTracks}
              loading={loading}
              setOrdered={setOrdered}
              setIncluded={setIncluded}
            />
          )}

          {step === 2 && (
            <FormatsStep selected={selected} settings={settings} setSelected={setSelected} setSettings={setSettings} />
          )}

          {step === 3 && (
            <SummaryStep
              name={name}
              versionLabel={versionLabel}
              includedTracks={includedTracks}
              selectedFormats={selectedFormats}
              settings={settings}
              error={error}
            />
          )}
        </div>
        <DialogFooter className="sm:justify-between">
          {step === 0 ? (
            <Button variant="outline" size="sm" onClick={() => onClose(false)}>
              Cancel
            </Button>
          ) : (
            <Button variant="outline" size="sm" disabled={made} onClick={() => setStep(step - 1)}>
              Back
            </Button>
          )}
          {step < 3 ? (
            <div className="flex items-center gap-3">
              {step === 2 && refusedTargets.length > 0 && (
                <p role="alert" data-testid="lufs-footer-refusal" className="text-xs text-destructive-text">
                  {refusedTargets.join(', ')}: {lufsRefusal}
                </p>
              )}
              <Button size="sm" disabled={!stepValid[step]} onClick={() => setStep(step + 1)}>
                Next
              </Button>
            </div>
          ) : (
            <Button size="sm" disabled={creating} onClick={() => void create()}>
              {creating ? 'Creating…' : made ? 'Finish' : 'Create Release'}
            </Button>
          )}
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
