import { Kanban, List, Pencil, Plus, Search, SquareCheck, Trash2, X } from 'lucide-react';
import { useCallback, useEffect, useMemo, useReducer, useState, type ReactNode } from 'react';
import { DataService } from '../api/client';
import type { Task } from '../api/types';
import { useModal } from '../shell/modal-host';
import { useTabs } from '../shell/tabs';
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
} from '../kit/alert-dialog';
import { Button } from '../kit/button';
import { cn } from '../kit/cn';
import { LoadingState } from '../kit/feedback';
import { InputGroup, InputGroupAddon, InputGroupInput } from '../kit/input-group';
import { labelOf } from '../kit/reference-tables';
import { priorityColorName, StatusBadge, taskStatusColorName } from '../kit/status-badge';
import { CellText, Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from '../kit/table';
import { Combobox, type ComboboxOption } from '../kit/widgets';
import { boardReducer, initialBoard } from './board-state';
import { shortDueDate } from './due-date';
import { TaskBoard, type CardActions } from './task-board';
import { filterTasks, filtersSet, linkedName, noFilters, noReferences, type ReferenceLists, type TaskFilters } from './task-filters';
import { entityIcons, taskPriorities, taskStatuses, taskTypes, type EntityKind } from './task-vocabulary';

export const viewModeKey = 'tasks_view';
type ViewMode = 'list' | 'kanban';

// Anything stored other than "list" shows the board; nothing stored shows the table.
function storedMode(): ViewMode {
  const stored = localStorage.getItem(viewModeKey);
  return stored === null || stored === 'list' ? 'list' : 'kanban';
}

const referenceLoaders: Record<EntityKind, () => Promise<{ id: string; name: string }[]>> = {
  project: DataService.getProjects,
  artist: DataService.getArtists,
  contact: DataService.getContacts,
  vendor: DataService.getVendors,
};

function useReferenceLists(): ReferenceLists {
  const [lists, setLists] = useState<ReferenceLists>(noReferences);
  useEffect(() => {
    for (const [kind, load] of Object.entries(referenceLoaders) as [EntityKind, () => Promise<{ id: string; name: string }[]>][])
      load().then(
        (list) => setLists((current) => ({ ...current, [kind]: list })),
        () => {},
      );
  }, []);
  return lists;
}

const withAll = (allLabel: string, table: readonly ComboboxOption[]): ComboboxOption[] => [{ value: '', label: allLabel }, ...table];

function entityOptions(references: ReferenceLists): ComboboxOption[] {
  const options: ComboboxOption[] = [{ value: '', label: 'All' }];
  for (const kind of Object.keys(referenceLoaders) as EntityKind[]) {
    const Icon = entityIcons[kind];
    for (const record of references[kind])
      options.push({
        value: `${kind}:${record.id}`,
        label: (
          <span className="inline-flex items-center gap-1.5">
            <Icon className="h-3.5 w-3.5 text-muted-foreground" aria-hidden="true" />
            {record.name}
          </span>
        ),
      });
  }
  return options;
}

export function TasksView(_props: { data?: unknown }) {
  const { openTab, closeTabsForEntity } = useTabs();
  const { openModal } = useModal();
  const [board, dispatch] = useReducer(boardReducer, initialBoard);
  const [loading, setLoading] = useState(true);
  const [mode, setMode] = useState<ViewMode>(storedMode);
  const [filters, setFilters] = useState<TaskFilters>(noFilters);
  const [toDelete, setToDelete] = useState<Task | null>(null);
  const references = useReferenceLists();

  const reload = useCallback(async () => {
    try {
      dispatch({ type: 'loaded', tasks: await DataService.getTasks() });
    } catch (error) {
      console.error('Failed to load tasks:', error);
    } finally {
      setLoading(false);
    }
  }, []);
  useEffect(() => {
    void reload();
  }, [reload]);

  const nameOf = useCallback((task: Task) => linkedName(task, references), [references]);
  const shown = useMemo(() => filterTasks(board.tasks, filters, references), [board.tasks, filters, references]);

  const switchTo = (next: ViewMode) => {
    setMode(next);
    localStorage.setItem(viewModeKey, next);
  };
  const setFilter = (key: keyof TaskFilters) => (value: string) => setFilters((current) => ({ ...current, [key]: value }));
  const openDialog = (task?: Task) =>
    openModal({ type: 'task', data: task ? { task } : undefined, onRefresh: () => void reload() });
  const actions: CardActions = {
    nameOf,
    onOpen: (task) => openTab({ type: 'detail', route: '/tasks/detail', title: task.title, data: { ...task } }),
    onEdit: openDialog,
    onDelete: setToDelete,
  };

  // The status is sent even when the card went back to where it started.
  const dropped = (id: string, status: string) => {
    DataService.updateTask(id, { status }).catch(() => void reload());
  };
  const deleteTask = async (task: Task) => {
    try {
      await DataService.deleteTask(task.id);
    } catch {
      return;
    }
    // Its detail tab would show a task that is gone.
    closeTabsForEntity('/tasks/detail', task.id);
    await reload();
    setToDelete(null);
  };

  if (loading) return <LoadingState text="Loading tasks..." />;

  return (
    <div className="flex h-full flex-col gap-4 p-6">
      <div className="flex items-start justify-between gap-4">
        <div>
          <h1 className="text-xl font-semibold">Tasks</h1>
          <p className="text-xs text-muted-foreground">Track work across all projects.</p>
        </div>
        <div className="flex items-center gap-2">
          <div className="flex rounded-lg border p-0.5" role="group" aria-label="View">
            <ModeButton title="List view" active={mode === 'list'} onClick={() => switchTo('list')}>
              <List className="h-3.5 w-3.5" aria-hidden="true" />
            </ModeButton>
            <ModeButton title="Kanban view" active={mode !== 'list'} onClick={() => switchTo('kanban')}>
              <Kanban className="h-3.5 w-3.5" aria-hidden="true" />
            </ModeButton>
          </div>
          <Button size="sm" onClick={() => openDialog()}>
            <Plus className="h-3.5 w-3.5" aria-hidden="true" />
            New Task
          </Button>
        </div>
      </div>

      <div className="flex flex-wrap items-center gap-2">
        <InputGroup className="w-48">
          <InputGroupAddon>
            <Search className="h-3.5 w-3.5" aria-hidden="true" />
          </InputGroupAddon>
          <InputGroupInput
            aria-label="Search"
            placeholder="Search…"
            value={filters.search}
            onChange={(event) => setFilter('search')(event.target.value)}
          />
          {filters.search && (
            <button
              type="button"
              aria-label="Clear search"
              className="pr-2 text-muted-foreground hover:text-foreground"
              onClick={() => setFilter('search')('')}
            >
              <X className="h-3.5 w-3.5" aria-hidden="true" />
            </button>
          )}
        </InputGroup>
        <Combobox
          className="h-7 w-36"
          options={withAll('All types', taskTypes)}
          value={filters.type}
          onValueChange={setFilter('type')}
          placeholder="Type"
          aria-label="Type"
        />
        {mode === 'list' && (
          <Combobox
            className="h-7 w-36"
            options={withAll('All statuses', taskStatuses)}
            value={filters.status}
            onValueChange={setFilter('status')}
            placeholder="Status"
          aria-label="Status"
          />
        )}
        <Combobox
          className="h-7 w-44"
          options={entityOptions(references)}
          value={filters.entity}
          onValueChange={setFilter('entity')}
          placeholder="Project / Artist…"
          aria-label="Project / Artist"
        />
        {filtersSet(filters) && (
          <Button variant="ghost" size="sm" onClick={() => setFilters(noFilters)}>
            <X className="h-3.5 w-3.5" aria-hidden="true" />
            Clear
          </Button>
        )}
      </div>

      {board.tasks.length === 0 ? (
        <div className="flex flex-col items-center gap-2 rounded-lg border px-6 py-12 text-center">
          <SquareCheck className="h-8 w-8 text-muted-foreground" aria-hidden="true" />
          <p className="text-sm text-muted-foreground">No tasks yet.</p>
          <Button variant="link" onClick={() => openDialog()}>
            Create your first task
          </Button>
        </div>
      ) : shown.length === 0 ? (
        <p className="rounded-lg border px-6 py-12 text-center text-sm text-muted-foreground">
          No tasks match the current filters.
        </p>
      ) : mode === 'list' ? (
        <TaskTable tasks={shown} {...actions} />
      ) : (
        <TaskBoard
          tasks={board.tasks}
          shown={shown}
          dragging={board.drag?.id ?? null}
          dispatch={dispatch}
          onDropped={dropped}
          {...actions}
        />
      )}

      <AlertDialog open={toDelete !== null} onOpenChange={(open) => !open && setToDelete(null)}>
        <AlertDialogContent>
          <AlertDialogHeader>
            <AlertDialogTitle>Delete Task</AlertDialogTitle>
            <AlertDialogDescription>
              Are you sure you want to delete <strong>{toDelete?.title}</strong>? This cannot be undone.
            </AlertDialogDescription>
          </AlertDialogHeader>
          <AlertDialogFooter>
            <AlertDialogCancel>Cancel</AlertDialogCancel>
            <AlertDialogAction variant="destructive" onClick={() => toDelete && void deleteTask(toDelete)}>
              Delete
            </AlertDialogAction>
          </AlertDialogFooter>
        </AlertDialogContent>
      </AlertDialog>
    </div>
  );
}

function ModeButton({
  title,
  active,
  onClick,
  children,
}: {
  title: string;
  active: boolean;
  onClick: () => void;
  children: ReactNode;
}) {
  return (
    <Button
      variant="ghost"
      size="icon"
      title={title}
      aria-label={title}
      aria-pressed={active}
      className={cn('h-6 w-6', active && 'bg-accent text-accent-foreground')}
      onClick={onClick}
    >
      {children}
    </Button>
  );
}

function TaskTable({ tasks, nameOf, onOpen, onEdit, onDelete }: { tasks: readonly Task[] } & CardActions) {
  return (
    <div className="rounded-lg border">
      <Table>
        <TableHeader>
          <TableRow>
            {['Title', 'Type', 'Status', 'Priority', 'Linked to', 'Due'].map((header) => (
              <TableHead key={header}>{header}</TableHead>
            ))}
            <TableHead className="text-right">Actions</TableHead>
          </TableRow>
        </TableHeader>
        <TableBody>
          {tasks.map((task) => (
            <TableRow key={task.id} onClick={() => onOpen(task)}>
              <TableCell className="font-medium">
                <CellText>{task.title}</CellText>
              </TableCell>
              <TableCell>{labelOf(taskTypes, task.task_type)}</TableCell>
              <TableCell>
                <StatusBadge color={taskStatusColorName(task.status)}>{labelOf(taskStatuses, task.status)}</StatusBadge>
              </TableCell>
              <TableCell>
                <StatusBadge color={priorityColorName(task.priority)}>{labelOf(taskPriorities, task.priority)}</StatusBadge>
              </TableCell>
              <TableCell>
                <CellText>{nameOf(task) ?? '—'}</CellText>
              </TableCell>
              <TableCell className="whitespace-nowrap">{task.due_date ? shortDueDate(task.due_date) : '—'}</TableCell>
              {/* The row opens the task; nothing inside the actions does. */}
              <TableCell className="text-right" onClick={(event) => event.stopPropagation()}>
                <div className="flex justify-end gap-1">
                  <Button variant="ghost" size="icon" aria-label="Edit" onClick={() => onEdit(task)}>
                    <Pencil className="h-3.5 w-3.5" aria-hidden="true" />
                  </Button>
                  <Button variant="ghost" size="icon" aria-label="Delete" onClick={() => onDelete(task)}>
                    <Trash2 className="h-3.5 w-3.5 text-destructive-text" aria-hidden="true" />
                  </Button>
                </div>
              </TableCell>
            </TableRow>
          ))}
        </TableBody>
      </Table>
    </div>
  );
}
