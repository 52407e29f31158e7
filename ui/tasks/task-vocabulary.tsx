import {
  Building2,
  Clock,
  Clock1,
  Clock9,
  Disc3,
  Film,
  Image,
  Mic,
  Music,
  Music3,
  Speaker,
  SquareCheck,
  TriangleAlert,
  Truck,
  User,
  type LucideIcon,
} from 'lucide-react';
import { cn } from '../kit/cn';
import type { Choice } from '../kit/reference-tables';
import { priorityColor } from '../kit/status-badge';

// Stored value and label; the order is the order of every list built from a table,
// and the statuses' order is also the board's column order.
export const taskStatuses: readonly Choice[] = [
  { value: 'todo', label: 'To Do' },
  { value: 'in_progress', label: 'In Progress' },
  { value: 'review', label: 'Review' },
  { value: 'complete', label: 'Complete' },
];

export const taskPriorities: readonly Choice[] = [
  { value: 'low', label: 'Low' },
  { value: 'medium', label: 'Medium' },
  { value: 'high', label: 'High' },
  { value: 'urgent', label: 'Urgent' },
];

export const taskTypes: readonly Choice[] = [
  { value: 'recording', label: 'Recording' },
  { value: 'mixing', label: 'Mixing' },
  { value: 'mastering', label: 'Mastering' },
  { value: 'production', label: 'Production' },
  { value: 'artwork', label: 'Artwork' },
  { value: 'distribution', label: 'Distribution' },
  { value: 'marketing', label: 'Marketing' },
  { value: 'admin', label: 'Admin' },
  { value: 'other', label: 'Other' },
];

const typeMarks: Record<string, { icon: LucideIcon; tint: string }> = {
  recording: { icon: Mic, tint: 'bg-red-100 text-red-700 dark:bg-red-900/40 dark:text-red-300' },
  mixing: { icon: Speaker, tint: 'bg-yellow-100 text-yellow-700 dark:bg-yellow-900/40 dark:text-yellow-300' },
  mastering: { icon: Music, tint: 'bg-green-100 text-green-700 dark:bg-green-900/40 dark:text-green-300' },
  production: { icon: Film, tint: 'bg-blue-100 text-blue-700 dark:bg-blue-900/40 dark:text-blue-300' },
  distribution: { icon: Truck, tint: 'bg-purple-100 text-purple-700 dark:bg-purple-900/40 dark:text-purple-300' },
  artwork: { icon: Image, tint: 'bg-pink-100 text-pink-700 dark:bg-pink-900/40 dark:text-pink-300' },
  other: { icon: SquareCheck, tint: 'bg-grey-100 text-grey-700 dark:bg-grey-800 dark:text-grey-300' },
};

const priorityIcons: Record<string, LucideIcon> = {
  urgent: TriangleAlert,
  high: Clock9,
  medium: Clock,
  low: Clock1,
};

export type EntityKind = 'project' | 'artist' | 'contact' | 'vendor';

export const entityIcons: Record<EntityKind, LucideIcon> = {
  project: Disc3,
  artist: Music3,
  contact: User,
  vendor: Building2,
};

const markLook = 'inline-flex items-center gap-1 rounded-md px-1.5 py-0.5 text-xs font-medium';

export function TypeMark({ type, label }: { type: string; label: string }) {
  const mark = Object.hasOwn(typeMarks, type) ? typeMarks[type] : undefined;
  const Icon = mark?.icon;
  return (
    <span className={cn(markLook, mark?.tint ?? 'text-muted-foreground')}>
      {Icon && <Icon className="h-3 w-3" aria-hidden="true" />}
      {label}
    </span>
  );
}

export function PriorityMark({ priority, label }: { priority: string; label: string }) {
  const Icon = Object.hasOwn(priorityIcons, priority) ? priorityIcons[priority] : undefined;
  return (
    <span className={cn(markLook, priorityColor(priority))}>
      {Icon && <Icon className="h-3 w-3" aria-hidden="true" />}
      {label}
    </span>
  );
}
