import { X } from 'lucide-react';
import { useEffect, useState } from 'react';
import { DataService } from '../api/client';
import { partlyCreated } from '../api/failure';
import type { Task, TaskInput } from '../api/types';
import { Button } from '../kit/button';
import { Input, Textarea } from '../kit/input';
import { labelOf } from '../kit/reference-tables';
import { Combobox, DatePicker, type ComboboxOption } from '../kit/widgets';
import { enterSaves, RecordDialog, SectionCaption, useRecordForm } from '../records/record-dialog';
import { Field } from '../records/field';
import type { EntityKind } from './task-vocabulary';
import { taskPriorities, taskStatuses, taskTypes } from './task-vocabulary';

export interface TaskDialogProps {
  open: boolean;
  task: Task | null;
  onClose: (saved: boolean) => void;
}

const linkKeys = ['project_id', 'artist_id', 'contact_id', 'vendor_id'] as const;
type Key = 'title' | 'description' | 'task_type' | 'status' | 'priority' | 'due_date' | (typeof linkKeys)[number];
type Form = Record<Key, string>;

// Unset and empty read alike: neither is ever sent where the difference would matter.
function formOf(task: Task | null): Form {
  return {
    title: task?.title ?? '',
    description: task?.description ?? '',
    task_type: task?.task_type ?? 'other',
    status: task?.status ?? 'todo',
    priority: task?.priority ?? 'medium',
    due_date: task?.due_date ?? '',
    project_id: task?.project_id ?? '',
    artist_id: task?.artist_id ?? '',
    contact_id: task?.contact_id ?? '',
    vendor_id: task?.vendor_id ?? '',
  };
}

// An edit sends every field; an empty description is stored empty, and an empty due date
// or link removes it.
export function editFields(form: Form): TaskInput {
  return {
    title: form.title,
    description: form.description,
    status: form.status,
    priority: form.priority,
    task_type: form.task_type,
    due_date: form.due_date,
    project_id: form.project_id,
    artist_id: form.artist_id,
    contact_id: form.contact_id,
    vendor_id: form.vendor_id,
  };
}

// After a create whose status update failed, a retry sends only what still differs from
// the created task: the status, and whatever was changed since.
function changedSince(created: Task, form: Form): TaskInput {
  const wanted = editFields(form);
  const stored = editFields(formOf(created));
  const changed: Record<string, string> = {};
  for (const [key, value] of Object.entries(wanted) as [keyof TaskInput, string | undefined][])
    if (value !== undefined && value !== stored[key]) changed[key] = value;
  return changed;
}

type Option = { id: string; name: string };
const linkLists: Record<EntityKind, () => Promise<Option[]>> = {
  project: DataService.getProjects,
  artist: DataService.getArtists,
  contact: DataService.getContacts,
  vendor: DataService.getVendors,
};
const linkFields: { kind: EntityKind; key: (typeof linkKeys)[number]; label: string }[] = [
  { kind: 'project', key: 'project_id', label: 'Project' },
  { kind: 'artist', key: 'artist_id', label: 'Artist' },
  { kind: 'contact', key: 'contact_id', label: 'Contact' },
  { kind: 'vendor', key: 'vendor_id', label: 'Vendor' },
];

// Each opening asks for the lists again; a failed list keeps what it held.
function useLinkOptions(open: boolean): Record<EntityKind, ComboboxOption[]> {
  const [options, setOptions] = useState<Record<EntityKind, ComboboxOption[]>>({
    project: [],
    artist: [],
    contact: [],
    vendor: [],
  });
  useEffect(() => {
    if (!open) return;
    for (const [kind, load] of Object.entries(linkLists) as [EntityKind, () => Promise<Option[]>][])
      load().then(
        (list) =>
          setOptions((current) => ({ ...current, [kind]: list.map((record) => ({ value: record.id, label: record.name })) })),
        () => {},
      );
  }, [open]);
  return options;
}

// Picking the chosen type, status or priority again empties it; the task cannot be stored without one.
const requiredChoices: readonly [Key, string][] = [
  ['task_type', 'Type'],
  ['status', 'Status'],
  ['priority', 'Priority'],
];

function refusalOf(form: Form): string | null {
  if (form.title.trim() === '') return 'Title is required';
  const empty = requiredChoices.find(([key]) => form[key] === '');
  return empty ? `${empty[1]} is required` : null;
}

export function TaskDialog({ open, task, onClose }: TaskDialogProps) {
  const { form, set, text, saving, error, submit } = useRecordForm<Key>(open, task?.id, () => formOf(task));
  const [created, setCreated] = useState<Task | null>(null);
  const links = useLinkOptions(open);

  useEffect(() => {
    if (open) setCreated(null);
  }, [open, task?.id]);

  const editing = task ?? created;
  // A task created here exists whatever happens next, so its opener reloads on any close.
  const cancel = () => onClose(created !== null);

  const save = () =>
    submit(refusalOf(form), async () => {
      if (created) {
        const changed = changedSince(created, form);
        if (Object.keys(changed).length > 0) await DataService.updateTask(created.id, changed);
      } else if (task) {
        await DataService.updateTask(task.id, editFields(form));
      } else {
        const made = await DataService.createTask({
          title: form.title,
          description: form.description,
          priority: form.priority,
          task_type: form.task_type,
          due_date: form.due_date,
          project_id: form.project_id,
          artist_id: form.artist_id,
          contact_id: form.contact_id,
          vendor_id: form.vendor_id,
        });
        // From here on the dialog edits this task, so no retry creates a second one.
        setCreated(made);
        if (form.status !== 'todo') {
          try {
            await DataService.updateTask(made.id, { status: form.status });
          } catch (failure) {
            throw partlyCreated(
              `Task "${form.title}"`,
              `its status was not set to ${labelOf(taskStatuses, form.status)}`,
              failure,
              `Press Save Changes to set it again, or Cancel to keep it as ${labelOf(taskStatuses, 'todo')}.`,
            );
          }
        }
      }
      onClose(true);
    });

  return (
    <RecordDialog
      open={open}
      title={editing ? 'Edit Task' : 'New Task'}
      description={editing ? 'Update task details' : 'Create a new task'}
      primary={editing ? 'Save Changes' : 'Create Task'}
      saving={saving}
      error={error}
      onCancel={cancel}
      onSave={() => void save()}
    >
      <Field label="Title" htmlFor="task-title" required>
        <Input id="task-title" placeholder="e.g. Mix final track" onKeyDown={enterSaves(() => void save())} {...text('title')} />
      </Field>
      <Field label="Type" htmlFor="task-type">
        <Combobox id="task-type" options={taskTypes} value={form.task_type} onValueChange={set('task_type')} placeholder="Select type..." />
      </Field>
      <div className="grid grid-cols-2 gap-4">
        <Field label="Status" htmlFor="task-status">
          <Combobox
            id="task-status"
            options={taskStatuses}
            value={form.status}
            onValueChange={set('status')}
            placeholder="Select status..."
          />
        </Field>
        <Field label="Priority" htmlFor="task-priority">
          <Combobox
            id="task-priority"
            options={taskPriorities}
            value={form.priority}
            onValueChange={set('priority')}
            placeholder="Select priority..."
          />
        </Field>
      </div>
      <Field label="Due Date">
        <div className="flex gap-2">
          <DatePicker value={form.due_date} onChange={(change) => set('due_date')(change.target.value)} />
          <Button variant="outline" className="shrink-0" onClick={() => set('due_date')('')}>
            <X className="h-3.5 w-3.5" aria-hidden="true" />
            Clear Date
          </Button>
        </div>
      </Field>
      <SectionCaption>Link to</SectionCaption>
      <div className="grid grid-cols-2 gap-4">
        {linkFields.map(({ kind, key, label }) => (
          <Field key={key} label={label} htmlFor={`task-${kind}`}>
            <Combobox
              id={`task-${kind}`}
              options={[{ value: '', label: 'None' }, ...links[kind]]}
              value={form[key]}
              onValueChange={set(key)}
              placeholder="None"
            />
          </Field>
        ))}
      </div>
      <Field label="Description" htmlFor="task-description">
        <Textarea id="task-description" rows={3} placeholder="Task details..." {...text('description')} />
      </Field>
    </RecordDialog>
  );
}
