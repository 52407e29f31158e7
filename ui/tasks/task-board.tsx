import {
  closestCenter,
  DndContext,
  DragOverlay,
  MeasuringStrategy,
  PointerSensor,
  useDraggable,
  useDroppable,
  useSensor,
  useSensors,
  type CollisionDetection,
  type DragEndEvent,
  type DragOverEvent,
} from '@dnd-kit/core';
import { Pencil, Trash2 } from 'lucide-react';
import type { Dispatch, MouseEvent } from 'react';
import type { Task } from '../api/types';
import { Button } from '../kit/button';
import { cn } from '../kit/cn';
import { labelOf } from '../kit/reference-tables';
import { columnId, targetStatus, type BoardAction } from './board-state';
import { shortDueDate } from './due-date';
import { PriorityMark, taskPriorities, taskStatuses, taskTypes, TypeMark } from './task-vocabulary';

export interface CardActions {
  nameOf: (task: Task) => string | null;
  onOpen: (task: Task) => void;
  onEdit: (task: Task) => void;
  onDelete: (task: Task) => void;
}

interface TaskBoardProps extends CardActions {
  // Every task of the list, for the status a card stands for as a drop target.
  tasks: readonly Task[];
  shown: readonly Task[];
  dragging: string | null;
  dispatch: Dispatch<BoardAction>;
  onDropped: (id: string, status: string) => void;
}

// The dragged card is never its own target; of the others the nearest centre wins.
const nearestOther: CollisionDetection = (args) =>
  closestCenter({
    ...args,
    droppableContainers: args.droppableContainers.filter((container) => container.id !== args.active.id),
  });

// Cards move between columns while dragging, so targets are measured again all the time.
const measuring = { droppable: { strategy: MeasuringStrategy.Always } };
// The default instructions speak of keys, and cards move with the pointer only.
const accessibility = {
  screenReaderInstructions: { draggable: 'Press Enter to open the task. Drag it with the pointer to another column to change its status.' },
};

export function TaskBoard({ tasks, shown, dragging, dispatch, onDropped, ...actions }: TaskBoardProps) {
  const sensors = useSensors(useSensor(PointerSensor, { activationConstraint: { distance: 8 } }));
  const statusOf = (targetId: string | number) => targetStatus(tasks, String(targetId));

  const over = ({ over }: DragOverEvent) => {
    const status = over ? statusOf(over.id) : null;
    if (status !== null) dispatch({ type: 'over', status });
  };
  const end = ({ active, over }: DragEndEvent) => {
    const status = over ? statusOf(over.id) : null;
    if (status === null) {
      dispatch({ type: 'cancel' });
      return;
    }
    dispatch({ type: 'drop', status });
    onDropped(String(active.id), status);
  };
  const draggedTask = dragging ? tasks.find((task) => task.id === dragging) : undefined;

  return (
    <DndContext
      sensors={sensors}
      collisionDetection={nearestOther}
      measuring={measuring}
      accessibility={accessibility}
      onDragStart={({ active }) => dispatch({ type: 'start', id: String(active.id) })}
      onDragOver={over}
      onDragEnd={end}
      onDragCancel={() => dispatch({ type: 'cancel' })}
    >
      <div
        data-testid="task-board"
        className="grid min-h-0 flex-1 auto-cols-[minmax(160px,1fr)] grid-flow-col gap-3 overflow-x-auto overflow-y-hidden"
      >
        {taskStatuses.map(({ value, label }) => (
          <Column key={value} status={value} label={label} cards={shown.filter((task) => task.status === value)} {...actions} />
        ))}
      </div>
      <DragOverlay dropAnimation={null}>
        {draggedTask && (
          <div data-task-overlay={draggedTask.id} className="w-56 cursor-grabbing rounded-lg border bg-card px-3 py-2 text-sm font-medium shadow-lg">
            {draggedTask.title}
          </div>
        )}
      </DragOverlay>
    </DndContext>
  );
}

function Column({ status, label, cards, ...actions }: { status: string; label: string; cards: Task[] } & CardActions) {
  const { setNodeRef, isOver } = useDroppable({ id: columnId(status) });
  return (
    <section ref={setNodeRef} aria-label={label} data-status={status} className="flex min-h-0 flex-col gap-2">
      <header className="sticky top-0 z-10 flex items-center justify-between rounded-md bg-muted px-3 py-1.5">
        <h2 className="text-xs font-semibold">{label}</h2>
        <span className="rounded-full bg-background px-2 text-xs text-muted-foreground" aria-label={`${cards.length} tasks`}>
          {cards.length}
        </span>
      </header>
      <ul
        className={cn(
          'flex min-h-32 flex-1 flex-col gap-2 overflow-y-auto rounded-lg border border-dashed p-2',
          isOver && 'border-primary bg-primary/5',
        )}
      >
        {cards.map((task) => (
          <TaskCard key={task.id} task={task} {...actions} />
        ))}
      </ul>
    </section>
  );
}

function TaskCard({ task, nameOf, onOpen, onEdit, onDelete }: { task: Task } & CardActions) {
  const drag = useDraggable({ id: task.id });
  const drop = useDroppable({ id: task.id });
  const name = nameOf(task);
  const ref = (node: HTMLElement | null) => {
    drag.setNodeRef(node);
    drop.setNodeRef(node);
  };
  // Only the buttons' own action runs when they are pressed.
  const only = (action: () => void) => (event: MouseEvent) => {
    event.stopPropagation();
    action();
  };
  return (
    <li
      ref={ref}
      {...drag.attributes}
      {...drag.listeners}
      aria-label={task.title}
      data-task-id={task.id}
      onClick={() => onOpen(task)}
      onKeyDown={(event) => {
        if (event.key === 'Enter' && event.target === event.currentTarget) onOpen(task);
      }}
      className={cn(
        'group relative flex cursor-pointer flex-col gap-1.5 rounded-lg border bg-card p-3 text-card-foreground shadow-sm hover:border-primary/50',
        drag.isDragging && 'opacity-50 shadow-lg outline outline-2 outline-primary',
      )}
    >
      <p className="text-sm font-medium leading-snug">{task.title}</p>
      <div className="flex flex-wrap gap-1">
        <PriorityMark priority={task.priority} label={labelOf(taskPriorities, task.priority)} />
        {task.task_type && <TypeMark type={task.task_type} label={labelOf(taskTypes, task.task_type)} />}
      </div>
      {name && <p className="truncate text-xs text-muted-foreground">{name}</p>}
      {task.due_date && <p className="text-xs text-muted-foreground">Due {shortDueDate(task.due_date)}</p>}
      {/* Over the title while the card is hovered or focused, rather than keeping room beside it:
          a narrow column leaves the title too little width for its words. */}
      <div className="absolute right-2 top-2 flex gap-0.5 rounded-md bg-card opacity-0 shadow-sm transition-opacity focus-within:opacity-100 group-hover:opacity-100">
        <Button variant="ghost" size="icon" className="h-6 w-6" aria-label="Edit" onClick={only(() => onEdit(task))}>
          <Pencil className="h-3 w-3" aria-hidden="true" />
        </Button>
        <Button variant="ghost" size="icon" className="h-6 w-6" aria-label="Delete" onClick={only(() => onDelete(task))}>
          <Trash2 className="h-3 w-3 text-destructive-text" aria-hidden="true" />
        </Button>
      </div>
    </li>
  );
}
