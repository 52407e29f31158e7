import * as CheckboxPrimitive from '@radix-ui/react-checkbox';
import * as SwitchPrimitive from '@radix-ui/react-switch';
import { Check } from 'lucide-react';
import { forwardRef, type ComponentPropsWithoutRef, type ElementRef } from 'react';
import { cn } from './cn';

// Controls on primitives show a softer ring than buttons and fields.
const primitiveFocus = 'outline-none focus-visible:ring-2 focus-visible:ring-ring/30';
// The pointer area reaches past the small box: 12 px left and right, 8 px above and below.
const widerHitArea = "relative after:absolute after:-inset-x-3 after:-inset-y-2 after:content-['']";

export const Checkbox = forwardRef<
  ElementRef<typeof CheckboxPrimitive.Root>,
  ComponentPropsWithoutRef<typeof CheckboxPrimitive.Root>
>(({ className, ...props }, ref) => (
  <CheckboxPrimitive.Root
    ref={ref}
    className={cn(
      // The dark tint only while empty: as a plain dark: class it outranks the ticked fill.
      'peer h-4 w-4 shrink-0 rounded-lg border border-input dark:data-[state=unchecked]:bg-input/30',
      'data-[state=checked]:border-primary data-[state=checked]:bg-primary data-[state=checked]:text-primary-foreground',
      primitiveFocus,
      'focus-visible:border-ring disabled:opacity-50',
      widerHitArea,
      className,
    )}
    {...props}
  >
    <CheckboxPrimitive.Indicator className="flex items-center justify-center text-current">
      <Check className="h-3.5 w-3.5" />
    </CheckboxPrimitive.Indicator>
  </CheckboxPrimitive.Root>
));
Checkbox.displayName = 'Checkbox';

export const Switch = forwardRef<
  ElementRef<typeof SwitchPrimitive.Root>,
  ComponentPropsWithoutRef<typeof SwitchPrimitive.Root>
>(({ className, ...props }, ref) => (
  <SwitchPrimitive.Root
    ref={ref}
    className={cn(
      'peer inline-flex h-[16.6px] w-7 shrink-0 items-center rounded-full border border-transparent',
      'data-[state=checked]:bg-primary data-[state=unchecked]:bg-input dark:data-[state=unchecked]:bg-input/80',
      primitiveFocus,
      'disabled:opacity-50',
      widerHitArea,
      className,
    )}
    {...props}
  >
    <SwitchPrimitive.Thumb
      className={cn(
        'pointer-events-none block h-3.5 w-3.5 rounded-full bg-background transition-transform duration-150',
        'data-[state=checked]:translate-x-[calc(100%-2px)] data-[state=unchecked]:translate-x-0',
        'dark:data-[state=checked]:bg-primary-foreground dark:data-[state=unchecked]:bg-foreground',
      )}
    />
  </SwitchPrimitive.Root>
));
Switch.displayName = 'Switch';
