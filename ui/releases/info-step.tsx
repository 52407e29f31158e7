import { Input, Textarea } from '../kit/input';
import { Label } from '../kit/label';

interface InfoStepProps {
  name: string;
  versionLabel: string;
  notes: string;
  onName: (name: string) => void;
  onVersionLabel: (label: string) => void;
  onNotes: (notes: string) => void;
  onEnter: () => void;
}

// The release's name, version label and notes.
export function InfoStep({ name, versionLabel, notes, onName, onVersionLabel, onNotes, onEnter }: InfoStepProps) {
  return (
    <div className="flex flex-col gap-4">
      <div className="flex flex-col gap-1.5">
        <Label htmlFor="release-name">
          Release Name <span className="text-destructive-text">*</span>
        </Label>
        <Input
          id="release-name"
          value={name}
          placeholder='e.g. "Blue Lights"'
          onChange={(event) => onName(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter') onEnter();
          }}
        />
      </div>
      <div className="flex flex-col gap-1.5">
        <Label htmlFor="release-version">Version Label</Label>
        <Input
          id="release-version"
          value={versionLabel}
          placeholder='e.g. "Deluxe Edition", "Radio Edit", "Instrumental"'
          onChange={(event) => onVersionLabel(event.target.value)}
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
          onChange={(event) => onNotes(event.target.value)}
        />
      </div>
    </div>
  );
}
