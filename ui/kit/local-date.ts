// A stored time as the web view's local short date; a text that is no time shows as it is.
export function localShortDate(stored: string): string {
  const date = new Date(stored);
  return Number.isNaN(date.getTime()) ? stored : date.toLocaleDateString();
}
