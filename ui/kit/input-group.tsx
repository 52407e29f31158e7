import { forwardRef, type HTMLAttributes, type InputHTMLAttributes } from 'react';
import { cn, frameFocusRing } from './utils';

// The frame carries the field's look; its ring follows the inner input's keyboard focus.
export const InputGroup = forwardRef<HTMLDivElement, HTMLAttributes<HTMLDivElement>>(
  ({ className, ...props }, ref) => (
    <div
      ref={ref}
      role="group"
      className={cn(
        'flex h-7 w-full items-center rounded-lg border border-input bg-background has-[input:disabled]:opacity-50',
        frameFocusRing,
        className,
      )}
      {...props}
    />
  ),
);
InputGroup.displayName = 'InputGroup';

export const InputGroupInput = forwardRef<HTMLInputElement, InputHTMLAttributes<HTMLInputElement>>(
  ({ className, ...props }, ref) => (
    <input
      ref={ref}
      className={cn(
        'h-7 min-w-0 flex-1 bg-transparent px-2 py-1 text-xs outline-none placeholder:text-muted-foreground disabled:cursor-not-allowed',
        className,
      )}
      {...props}
    />
  ),
);
InputGroupInput.displayName = 'InputGroupInput';

interface InputGroupAddonProps extends HTMLAttributes<HTMLDivElement> {
  align?: 'inline-start';
}

export const InputGroupAddon = forwardRef<HTMLDivElement, InputGroupAddonProps>(
  ({ className, align = 'inline-start', ...props }, ref) => (
    <div
      ref={ref}
      data-align={align}
      className={cn('order-first flex items-center pl-2 pr-1 text-muted-foreground', className)}
      {...props}
    />
  ),
);
InputGroupAddon.displayName = 'InputGroupAddon';

export const InputGroupText = forwardRef<HTMLSpanElement, HTMLAttributes<HTMLSpanElement>>(
  ({ className, ...props }, ref) => (
    <span ref={ref} className={cn('select-none text-xs text-muted-foreground', className)} {...props} />
  ),
);
InputGroupText.displayName = 'InputGroupText';
