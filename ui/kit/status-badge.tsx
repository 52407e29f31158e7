import { cva, type VariantProps } from 'class-variance-authority';
import { forwardRef, type HTMLAttributes } from 'react';
import { cn } from './cn';

// Each pair is the light look, then the dark look under the root's "dark" class.
export const badgeColors = {
  green: 'bg-green-100 text-green-700 dark:bg-green-900/40 dark:text-green-300',
  blue: 'bg-blue-100 text-blue-700 dark:bg-blue-900/40 dark:text-blue-300',
  purple: 'bg-purple-100 text-purple-700 dark:bg-purple-900/40 dark:text-purple-300',
  yellow: 'bg-yellow-100 text-yellow-700 dark:bg-yellow-900/40 dark:text-yellow-300',
  orange: 'bg-orange-100 text-orange-700 dark:bg-orange-900/40 dark:text-orange-300',
  red: 'bg-red-100 text-red-700 dark:bg-red-900/40 dark:text-red-300',
  grey: 'bg-grey-100 text-grey-700 dark:bg-grey-800 dark:text-grey-300',
  inactiveGrey: 'bg-grey-100 text-grey-600 dark:bg-grey-800 dark:text-grey-400',
} as const;

export type BadgeColor = keyof typeof badgeColors;

export const statusBadgeVariants = cva('rounded-lg px-2 py-0.5 text-xs font-medium', {
  variants: {
    color: badgeColors,
    block: { true: 'block', false: 'inline-block' },
  },
  defaultVariants: { block: false },
});

const projectStatusColors: Record<string, BadgeColor> = {
  released: 'green',
  complete: 'blue',
  mastering: 'purple',
  mixing: 'yellow',
  recording: 'orange',
};

const taskStatusColors: Record<string, BadgeColor> = {
  complete: 'green',
  review: 'yellow',
  in_progress: 'blue',
};

const priorityColors: Record<string, BadgeColor> = {
  urgent: 'red',
  high: 'orange',
  medium: 'yellow',
};

// Object.hasOwn keeps names like "constructor" from matching the prototype.
function pickName(table: Record<string, BadgeColor>, value: string): BadgeColor {
  return Object.hasOwn(table, value) ? table[value]! : 'grey';
}

// The colour names, for the badge's `color` variant.
export const projectStatusColorName = (status: string) => pickName(projectStatusColors, status);
export const taskStatusColorName = (status: string) => pickName(taskStatusColors, status);
export const priorityColorName = (priority: string) => pickName(priorityColors, priority);
export const activeColorName = (active: boolean): BadgeColor => (active ? 'green' : 'inactiveGrey');

// The colour classes themselves, for callers that colour something other than a badge.
export const projectStatusColor = (status: string) => badgeColors[projectStatusColorName(status)];
export const taskStatusColor = (status: string) => badgeColors[taskStatusColorName(status)];
export const priorityColor = (priority: string) => badgeColors[priorityColorName(priority)];
export const activeColor = (active: boolean) => badgeColors[activeColorName(active)];

interface StatusBadgeProps
  extends Omit<HTMLAttributes<HTMLSpanElement>, 'color'>,
    VariantProps<typeof statusBadgeVariants> {}

export const StatusBadge = forwardRef<HTMLSpanElement, StatusBadgeProps>(
  ({ className, color, block, ...props }, ref) => (
    <span ref={ref} className={cn(statusBadgeVariants({ color, block }), className)} {...props} />
  ),
);
StatusBadge.displayName = 'StatusBadge';
