import { cva, type VariantProps } from 'class-variance-authority';
import { Loader2 } from 'lucide-react';
import { forwardRef, useEffect, useRef, type HTMLAttributes, type ReactNode } from 'react';
import { cn } from './cn';

export const alertVariants = cva(
  'relative grid w-full items-start gap-y-0.5 rounded-lg border px-2 py-1.5 text-left text-xs leading-relaxed has-[>svg]:grid-cols-[auto_1fr] has-[>svg]:gap-x-1.5 [&>svg]:h-3.5 [&>svg]:w-3.5 [&>svg]:translate-y-0.5',
  {
    variants: {
      variant: {
        default: 'bg-card text-card-foreground',
        warning: 'border-amber-200/80 bg-amber-100/50 text-current',
      },
    },
    defaultVariants: { variant: 'default' },
  },
);

export const Alert = forwardRef<
  HTMLDivElement,
  HTMLAttributes<HTMLDivElement> & VariantProps<typeof alertVariants>
>(({ className, variant, ...props }, ref) => (
  <div ref={ref} role="alert" className={cn(alertVariants({ variant }), className)} {...props} />
));
Alert.displayName = 'Alert';

// An alert answering a button the user just pressed: it scrolls itself into sight whenever its text
// changes, since the button may be far from where the alert stands.
export function AlertInView({
  text,
  action,
  className,
  variant,
}: { text: string; action?: ReactNode; className?: string } & VariantProps<typeof alertVariants>) {
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    box.current?.scrollIntoView?.({ block: 'nearest' });
  }, [text]);
  return (
    <Alert ref={box} variant={variant} className={cn('scroll-my-6', action && 'grid-cols-[1fr_auto]', className)}>
      <p className="select-text">{text}</p>
      {action}
    </Alert>
  );
}

export function Spinner({ className, ...props }: HTMLAttributes<HTMLSpanElement>) {
  return (
    <span role="status" aria-label="Loading" className={cn('inline-flex', className)} {...props}>
      <Loader2 className="h-4 w-4 animate-spin" aria-hidden="true" />
    </span>
  );
}

interface LoadingStateProps {
  text?: string;
  className?: string;
}

export function LoadingState({ text = 'Loading...', className }: LoadingStateProps) {
  return (
    <div className={cn('flex h-full flex-col items-center justify-center gap-1', className)}>
      <Spinner />
      <p className="text-xs text-muted-foreground">{text}</p>
    </div>
  );
}
