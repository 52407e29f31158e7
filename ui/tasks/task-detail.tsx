import { X } from 'lucide-react';
import { useState } from 'react';
import { DataService } from '../api/client';
import type { Task } from '../api/types';
import { useModal } from '../shell/modal-host';
import { Button } from '../kit/button';
import { labelOf } from '../kit/reference-tables';
import { priorityColorName, StatusBadge, taskStatusColorName } from '../kit/status-badge';
import { Combobox } from '../kit/widgets';
import { DetailHeader, DetailSection, LongText, RecordGone, useDetailRecord } from '../records/record-detail';
import { longDueDate } from './due-date';
import { entityIcons, taskPriorities, taskStatuses, taskTypes, type EntityKind } from './task-vocabulary';

const localTime = (stored: string) => {
  const time = new Date(stored);
  return Number.isNaN(time.getTime()) ? stored : time.toLocaleString();
};

export function TaskStatusControl({ task, onChange }: { task: Task; onChange: (status: string) => void }) {
  const [editing, setEditing] = useState(false);
  if (!editing)
    return (
      <button type="button" title="Click to change status" onClick={() => setEditing(true)}>
        <StatusBadge color={taskStatusColorName(task.status)}>{labelOf(taskStatuses, task.status)}</StatusBadge>
      </button>
    );

  // Picking the present status again empties the choice, which is sent like any other.
  const choose = async (status: string) => {
    try {
      await DataService.updateTask(task.id, { status });
    } catch (error) {
      console.error('Failed to update status:', error);
      return;
    }
    onChange(status);
    setEditing(false);
  };
  return (
    <div className="flex items-center gap-1">
      <Combobox
        className="h-7 w-36"
        options={taskStatuses}
        value={task.status}
        onValueChange={(status) => void choose(status)}
        placeholder="Select status..."
      />
      <Button variant="ghost" size="icon" className="h-7 w-7" aria-label="Cancel" onClick={() => setEditing(false)}>
        <X className="h-3.5 w-3.5" aria-hidden="true" />
      </Button>
    </div>
  );
}

const links: { kind: EntityKind; name: (task: Task) => string | null }[] = [
  { kind: 'project', name: (task) => task.project_name },
  { kind: 'artist', name: (task) => task.artist_name },
  { kind: 'contact', name: (task) => task.contact_name },
  { kind: 'vendor', name: (task) => task.vendor_name },
];

// The route table hands every view its tab's record untyped.
export function TaskDetailView({ data }: { data?: any }) {
  const { openModal } = useModal();
  const { record: task, setRecord, reload, gone } = useDetailRecord<Task>(data, DataService.getTask);
  const linked = task.project_id || task.artist_id || task.contact_id || task.vendor_id;
  if (gone) return <RecordGone what="task" route="/tasks/detail" id={data.id} />;

  return (
    <div className="flex flex-col gap-6 p-6">
      <DetailHeader
        title={task.title}
        below={<p className="text-sm text-muted-foreground">{labelOf(taskTypes, task.task_type)}</p>}
        onEdit={() => openModal({ type: 'task', data: { task }, onRefresh: () => void reload() })}
      />
      <div className="grid grid-cols-3 gap-4">
        <DetailSection label="Status">
          <TaskStatusControl task={task} onChange={(status) => setRecord({ ...task, status })} />
        </DetailSection>
        <DetailSection label="Priority">
          <StatusBadge color={priorityColorName(task.priority)}>{labelOf(taskPriorities, task.priority)}</StatusBadge>
        </DetailSection>
        <DetailSection label="Due Date">
          {task.due_date ? longDueDate(task.due_date) : <span className="text-muted-foreground">Not set</span>}
        </DetailSection>
      </div>
      {linked && (
        <DetailSection label="Linked to">
          <ul className="flex flex-col gap-1.5">
            {links.map(({ kind, name }) => {
              const shown = name(task);
              if (!shown) return null;
              const Icon = entityIcons[kind];
              return (
                <li key={kind} className="flex items-center gap-2">
                  <Icon className="h-3.5 w-3.5 text-muted-foreground" aria-label={kind} />
                  {shown}
                </li>
              );
            })}
          </ul>
        </DetailSection>
      )}
      {task.description && (
        <DetailSection label="Description">
          <LongText text={task.description} />
        </DetailSection>
      )}
      <div className="flex flex-col gap-0.5 border-t pt-3 text-xs text-muted-foreground">
        <p>Created: {localTime(task.created_date)}</p>
        <p>Modified: {localTime(task.modified_date)}</p>
        {task.completed_date && <p>Completed: {localTime(task.completed_date)}</p>}
      </div>
    </div>
  );
}
