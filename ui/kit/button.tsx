import { Slot } from '@radix-ui/react-slot';
import { cva, type VariantProps } from 'class-variance-authority';
import { forwardRef, type ButtonHTMLAttributes } from 'react';
import { cn, focusRing } from './utils';

// Kept here too for callers that imported it from the button.
export { focusRing };

// Delete actions: destructive fill and text.
export const destructiveLook = 'bg-destructive text-destructive-foreground hover:bg-destructive/90';

export const buttonVariants = cva(
  `inline-flex items-center justify-center gap-1.5 whitespace-nowrap rounded-lg text-xs font-medium transition-colors ${focusRing} disabled:pointer-events-none disabled:opacity-50 [&_svg]:shrink-0`,
  {
    variants: {
      variant: {
        default: 'bg-primary text-primary-foreground hover:bg-primary/80 active:bg-primary/70',
        outline:
          'border border-input bg-background hover:bg-accent hover:text-accent-foreground active:brightness-95',
        ghost: 'hover:bg-accent hover:text-accent-foreground active:brightness-95',
        link: 'keep-cursor text-primary underline-offset-4 hover:underline',
        destructive: destructiveLook,
        orange:
          'border border-orange-300/20 bg-orange-500/10 hover:border-orange-500/30 hover:bg-orange-500/20 active:border-orange-500/40 active:bg-orange-600/30',
      },
      size: {
        default: 'h-7 px-3',
        sm: 'h-6 px-2',
        icon: 'h-7 w-7',
      },
    },
    defaultVariants: { variant: 'default', size: 'default' },
  },
);

export type ButtonVariant = NonNullable<VariantProps<typeof buttonVariants>['variant']>;

export interface ButtonProps
  extends ButtonHTMLAttributes<HTMLButtonElement>,
    VariantProps<typeof buttonVariants> {
  asChild?: boolean;
}

export const Button = forwardRef<HTMLButtonElement, ButtonProps>(
  ({ className, variant, size, asChild = false, type = 'button', ...props }, ref) => {
    const Component = asChild ? Slot : 'button';
    return (
      <Component
        ref={ref}
        type={asChild ? undefined : type}
        className={cn(buttonVariants({ variant, size }), className)}
        {...props}
      />
    );
  },
);
Button.displayName = 'Button';
