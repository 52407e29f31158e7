import { forwardRef, type InputHTMLAttributes, type TextareaHTMLAttributes } from 'react';
import { cn, focusRing } from './utils';

const fieldLook = `w-full rounded-lg border border-input bg-background px-2 py-1 text-xs placeholder:text-muted-foreground ${focusRing} disabled:cursor-not-allowed disabled:opacity-50`;

export const Input = forwardRef<HTMLInputElement, InputHTMLAttributes<HTMLInputElement>>(
  ({ className, type, ...props }, ref) => (
    <input
      ref={ref}
      type={type}
      className={cn(
        'flex h-7',
        fieldLook,
        'file:border-0 file:bg-transparent file:text-xs file:font-medium',
        className,
      )}
      {...props}
    />
  ),
);
Input.displayName = 'Input';

export const Textarea = forwardRef<HTMLTextAreaElement, TextareaHTMLAttributes<HTMLTextAreaElement>>(
  ({ className, ...props }, ref) => (
    <textarea ref={ref} className={cn('flex min-h-[60px]', fieldLook, className)} {...props} />
  ),
);
Textarea.displayName = 'Textarea';
