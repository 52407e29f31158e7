import type { ReactNode } from 'react';
import { Label } from '../kit/label';

// A labelled form control, with the mark of a required one.
export function Field({
  label,
  htmlFor,
  required = false,
  children,
}: {
  label: string;
  htmlFor?: string;
  required?: boolean;
  children: ReactNode;
}) {
  return (
    <div className="flex flex-col gap-1.5">
      <Label htmlFor={htmlFor}>
        {label}
        {required && <span className="text-destructive-text"> *</span>}
      </Label>
      {children}
    </div>
  );
}
