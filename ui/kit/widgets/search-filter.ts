import { defaultFilter } from 'cmdk';
import { Children, isValidElement, type ReactNode } from 'react';

// The plain text of a label, so that searches match what the option shows.
export function textOf(node: ReactNode): string {
  if (typeof node === 'string' || typeof node === 'number') return String(node);
  if (Array.isArray(node)) return node.map(textOf).join('');
  if (isValidElement<{ children?: ReactNode }>(node)) {
    return Children.toArray(node.props.children).map(textOf).join('');
  }
  return '';
}

// Items carry an id as their value; only their keywords (the shown text) are searched.
export function filterByKeywords(_value: string, search: string, keywords?: string[]): number {
  return defaultFilter((keywords ?? []).join(' '), search);
}
