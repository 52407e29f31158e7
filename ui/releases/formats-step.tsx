import { Check } from 'lucide-react';
import type { Dispatch, SetStateAction } from 'react';
import { cn } from '../kit/cn';
import { Input } from '../kit/input';
import { Label } from '../kit/label';
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from '../kit/select';
import { StatusBadge } from '../kit/status-badge';
import { Switch } from '../kit/toggles';
import {
  bitDepths,
  bitrates,
  kindBadges,
  lufsRefusal,
  outputFormats,
  sampleRates,
  settingsValid,
  type FormatSettings,
  type OutputFormat,
} from './output-formats';

// Radix Select cannot hold an item whose value is the empty text.
const keepSource = 'keep';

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

interface FormatsStepProps {
  selected: Set<string>;
  settings: Record<string, FormatSettings>;
  setSelected: Dispatch<SetStateAction<Set<string>>>;
  setSettings: Dispatch<SetStateAction<Record<string, FormatSettings>>>;
}

// The output formats to build, each with settings of its own.
export function FormatsStep({ selected, settings, setSelected, setSettings }: FormatsStepProps) {
  const toggleFormat = (id: string) =>
    setSelected((current) => {
      const next = new Set(current);
      if (!next.delete(id)) next.add(id);
      return next;
    });

  const changeSettings = (id: string, change: Partial<FormatSettings>) =>
    setSettings((current) => ({ ...current, [id]: { ...current[id]!, ...change } }));

  return (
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
  );
}
