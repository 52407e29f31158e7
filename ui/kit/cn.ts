import { clsx, type ClassValue } from 'clsx';
import { twMerge } from 'tailwind-merge';

// Joins class lists so that a caller's classes win over the kit's.
export function cn(...inputs: ClassValue[]): string {
  return twMerge(clsx(inputs));
}
