import { Download, Monitor, MonitorCheck, Pencil, Plus, Trash2, Upload } from 'lucide-react';
import { useEffect, useState } from 'react';
import { openDialog, readTextFile, saveDialog, writeTextFile } from '../api/host-operations';
import { Button } from '../kit/button';
import { cn } from '../kit/cn';
import { Input } from '../kit/input';
import { Label } from '../kit/label';
import { defaultSeeds, type ColorScheme, type Mode, type SeedColors } from '../theme/colors';
import { useTheme } from '../theme/theme-provider';
import {
  hexToHsl,
  hslToHex,
  newSchemeId,
  schemeFileFilter,
  schemeFileName,
  schemeFileText,
  schemeFromFile,
} from './scheme-file';

const seedLabels: Array<{ member: keyof SeedColors; label: string }> = [
  { member: 'primary', label: 'Primary' },
  { member: 'background', label: 'Background' },
  { member: 'secondary', label: 'Secondary / Muted' },
  { member: 'destructive', label: 'Destructive' },
];

const modes: Array<{ mode: Mode; title: string }> = [
  { mode: 'light', title: 'Light' },
  { mode: 'dark', title: 'Dark' },
];

const swatches: Array<[Mode, keyof SeedColors]> = [
  ['light', 'primary'],
  ['light', 'background'],
  ['light', 'secondary'],
  ['dark', 'primary'],
  ['dark', 'background'],
  ['dark', 'secondary'],
];

const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

function SeedField({ label, value, onChange }: { label: string; value: string; onChange: (color: string) => void }) {
  return (
    <div className="flex items-center gap-2">
      <span className="w-36 shrink-0 text-xs text-muted-foreground">{label}</span>
      <input
        type="color"
        aria-label={label}
        value={hslToHex(value)}
        onChange={(event) => onChange(hexToHsl(event.target.value))}
        className="h-7 w-7 shrink-0 cursor-pointer rounded border bg-transparent p-0"
      />
      <span className="selectable-text whitespace-nowrap font-mono text-[11px]">{value}</span>
    </div>
  );
}

interface ColorSchemeFormProps {
  initial?: ColorScheme;
  onSave: (scheme: ColorScheme) => void;
  onCancel: () => void;
}

export function ColorSchemeForm({ initial, onSave, onCancel }: ColorSchemeFormProps) {
  const [name, setName] = useState(initial?.name ?? '');
  const [seeds, setSeeds] = useState(
    () => initial?.seeds ?? { light: { ...defaultSeeds.light }, dark: { ...defaultSeeds.dark } },
  );
  const trimmed = name.trim();

  const setSeed = (mode: Mode, member: keyof SeedColors, color: string) =>
    setSeeds((current) => ({ ...current, [mode]: { ...current[mode], [member]: color } }));

  const save = () => {
    if (trimmed) onSave({ id: initial?.id ?? newSchemeId(), name: trimmed, seeds });
  };

  return (
    <div className="flex flex-col gap-3 rounded-lg border p-3">
      <div className="flex items-center gap-2">
        <Label htmlFor="scheme-name">Name</Label>
        <Input
          id="scheme-name"
          autoFocus
          placeholder="My Scheme"
          value={name}
          onChange={(event) => setName(event.target.value)}
          className="w-48"
        />
      </div>
      <div className="grid grid-cols-2 gap-4">
        {modes.map(({ mode, title }) => (
          <fieldset key={mode} aria-label={title} className="flex min-w-0 flex-col gap-1.5">
            <legend className="mb-1 text-xs font-medium">{title}</legend>
            {seedLabels.map(({ member, label }) => (
              <SeedField
                key={member}
                label={label}
                value={seeds[mode][member]}
                onChange={(color) => setSeed(mode, member, color)}
              />
            ))}
          </fieldset>
        ))}
      </div>
      <div className="flex gap-2">
        <Button size="sm" disabled={!trimmed} onClick={save}>
          Save
        </Button>
        <Button size="sm" variant="outline" onClick={onCancel}>
          Cancel
        </Button>
      </div>
    </div>
  );
}

interface SchemeRowProps {
  scheme: ColorScheme;
  active: boolean;
  disabled: boolean;
  onActivate: () => void;
  onEdit: () => void;
  onExport: () => void;
  onDelete: () => void;
}

function SchemeRow({ scheme, active, disabled, onActivate, onEdit, onExport, onDelete }: SchemeRowProps) {
  const ActivateIcon = active ? MonitorCheck : Monitor;
  const activateTitle = active ? 'Deactivate' : 'Activate';
  return (
    <li
      data-testid="color-scheme"
      className={cn('flex items-center gap-2 rounded-lg border px-2 py-1.5', active && 'border-primary bg-primary/5')}
    >
      <span className="flex shrink-0 gap-0.5">
        {swatches.map(([mode, member]) => (
          <span
            key={`${mode}-${member}`}
            title={`${mode} ${member}`}
            className="h-4 w-4 rounded-sm border"
            style={{ backgroundColor: `hsl(${scheme.seeds[mode][member]})` }}
          />
        ))}
      </span>
      <span className="min-w-0 flex-1 truncate text-xs font-medium">{scheme.name}</span>
      <Button
        size="icon"
        variant={active ? 'outline' : 'ghost'}
        title={activateTitle}
        aria-label={activateTitle}
        disabled={disabled}
        onClick={onActivate}
      >
        <ActivateIcon className="h-3.5 w-3.5" />
      </Button>
      <Button size="icon" variant="ghost" title="Edit" aria-label="Edit" disabled={disabled} onClick={onEdit}>
        <Pencil className="h-3.5 w-3.5" />
      </Button>
      <Button size="icon" variant="ghost" title="Export" aria-label="Export" onClick={onExport}>
        <Download className="h-3.5 w-3.5" />
      </Button>
      <Button
        size="icon"
        variant="ghost"
        title="Delete"
        aria-label="Delete"
        disabled={disabled}
        onClick={onDelete}
        className="text-destructive-text"
      >
        <Trash2 className="h-3.5 w-3.5" />
      </Button>
    </li>
  );
}

type Editing = { kind: 'none' } | { kind: 'new' } | { kind: 'scheme'; scheme: ColorScheme };

export function ColorSchemeManager() {
  const { schemes, activeSchemeId, setActiveScheme, saveScheme, deleteScheme, schemesLoad, unusableSchemes, reloadSchemes } =
    useTheme();
  const [editing, setEditing] = useState<Editing>({ kind: 'none' });
  const [message, setMessage] = useState('');
  const ready = schemesLoad.state === 'ready';

  // A read that failed earlier is tried again when the manager is shown; a failure while it is shown stays on screen.
  const [failedBeforeShown] = useState(schemesLoad.state === 'failed');
  useEffect(() => {
    if (failedBeforeShown) reloadSchemes();
  }, [failedBeforeShown, reloadSchemes]);

  const unusedId = () => {
    let id = newSchemeId();
    while (!id || schemes.some((scheme) => scheme.id === id)) id = newSchemeId();
    return id;
  };

  const run = async (action: () => Promise<void>, failure: string) => {
    setMessage('');
    try {
      await action();
    } catch (error) {
      setMessage(`${failure}: ${errorText(error)}`);
    }
  };

  const saveFromForm = (scheme: ColorScheme) =>
    run(async () => {
      await saveScheme(scheme);
      setEditing({ kind: 'none' });
    }, 'Could not save the scheme');

  const exportScheme = (scheme: ColorScheme) =>
    run(async () => {
      const path = await saveDialog({ defaultPath: schemeFileName(scheme), filters: [schemeFileFilter] });
      if (path) await writeTextFile(path, schemeFileText(scheme));
    }, 'Could not export the scheme');

  const importScheme = () =>
    run(async () => {
      const path = await openDialog({ filters: [schemeFileFilter], multiple: false });
      if (!path) return;
      const read = schemeFromFile(await readTextFile(path), unusedId());
      if ('problem' in read) throw `${path} holds no usable colour scheme: ${read.problem}`;
      await saveScheme(read.scheme);
    }, 'Could not import the scheme');

  if (editing.kind !== 'none') {
    return (
      <div className="flex flex-col gap-2">
        <ColorSchemeForm
          initial={editing.kind === 'scheme' ? editing.scheme : undefined}
          onSave={(scheme) => void saveFromForm(scheme)}
          onCancel={() => setEditing({ kind: 'none' })}
        />
        {message && <SchemeMessage text={message} />}
      </div>
    );
  }

  return (
    <div className="flex flex-col gap-2">
      {schemesLoad.state === 'failed' && (
        <SchemeMessage text={`The colour schemes could not be read, so they cannot be changed: ${schemesLoad.error}`} />
      )}
      {ready && unusableSchemes && (
        <p role="status" className="text-xs text-muted-foreground">
          {unusableSchemes}
        </p>
      )}
      {ready && schemes.length === 0 && !unusableSchemes && <p className="text-xs text-muted-foreground">No custom schemes yet.</p>}
      {schemes.length > 0 && (
        <ul className="flex flex-col gap-1.5">
          {schemes.map((scheme) => {
            const active = scheme.id === activeSchemeId;
            return (
              <SchemeRow
                key={scheme.id}
                scheme={scheme}
                active={active}
                disabled={!ready}
                onActivate={() => setActiveScheme(active ? null : scheme.id)}
                onEdit={() => setEditing({ kind: 'scheme', scheme })}
                onExport={() => void exportScheme(scheme)}
                onDelete={() => void run(() => deleteScheme(scheme.id), 'Could not delete the scheme')}
              />
            );
          })}
        </ul>
      )}
      <div className="flex gap-2">
        <Button size="sm" variant="outline" disabled={!ready} onClick={() => setEditing({ kind: 'new' })}>
          <Plus className="h-3.5 w-3.5" />
          New Scheme
        </Button>
        <Button size="sm" variant="outline" disabled={!ready} onClick={() => void importScheme()}>
          <Upload className="h-3.5 w-3.5" />
          Import
        </Button>
      </div>
      {message && <SchemeMessage text={message} />}
    </div>
  );
}

function SchemeMessage({ text }: { text: string }) {
  return (
    <p role="alert" className="text-xs text-destructive-text">
      {text}
    </p>
  );
}
