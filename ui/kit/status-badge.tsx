import { forwardRef, type HTMLAttributes } from 'react';
import { cn } from './cn';

// Each pair is the light look, then the dark look under the root's "dark" class.
export const badgeColors = {
  green: 'bg-[rgb(220_252_231)] text-[rgb(21_128_61)] dark:bg-[#14532d]/40 dark:text-[rgb(134_239_172)]',
  blue: 'bg-[rgb(219_234_254)] text-[rgb(29_78_216)] dark:bg-[#1e3a8a]/40 dark:text-[rgb(147_197_253)]',
  purple: 'bg-[rgb(243_232_255)] text-[rgb(126_34_206)] dark:bg-[#581c87]/40 dark:text-[rgb(216_180_254)]',
  yellow: 'bg-[rgb(254_249_195)] text-[rgb(161_98_7)] dark:bg-[#713f12]/40 dark:text-[rgb(253_224_71)]',
  orange: 'bg-[rgb(255_237_213)] text-[rgb(194_65_12)] dark:bg-[#7c2d12]/40 dark:text-[rgb(253_186_116)]',
  red: 'bg-[rgb(254_226_226)] text-[rgb(185_28_28)] dark:bg-[#7f1d1d]/40 dark:text-[rgb(252_165_165)]',
  grey: 'bg-[rgb(243_244_246)] text-[rgb(55_65_81)] dark:bg-[rgb(31_41_55)] dark:text-[rgb(209_213_219)]',
  inactiveGrey: 'bg-[rgb(243_244_246)] text-[rgb(107_114_128)] dark:bg-[rgb(31_41_55)] dark:text-[rgb(156_163_175)]',
} as const;

export type BadgeColor = keyof typeof badgeColors;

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
function pick(table: Record<string, BadgeColor>, value: string): string {
  return badgeColors[Object.hasOwn(table, value) ? table[value]! : 'grey'];
}

export const projectStatusColor = (status: string) => pick(projectStatusColors, status);
export const taskStatusColor = (status: string) => pick(taskStatusColors, status);
export const priorityColor = (priority: string) => pick(priorityColors, priority);
export const activeColor = (active: boolean) => badgeColors[active ? 'green' : 'inactiveGrey'];

interface StatusBadgeProps extends HTMLAttributes<HTMLSpanElement> {
  block?: boolean;
}

export const StatusBadge = forwardRef<HTMLSpanElement, StatusBadgeProps>(
  ({ className, block = false, ...props }, ref) => (
    <span
      ref={ref}
      className={cn(block ? 'block' : 'inline-block', 'rounded-lg px-2 py-0.5 text-xs font-medium', className)}
      {...props}
    />
  ),
);
StatusBadge.displayName = 'StatusBadge';
