// A due date is a calendar day, stored as YYYY-MM-DD. Parsing that text as a time would read
// it as midnight UTC, which is the day before west of Greenwich; it is built from its parts instead.
export function calendarDay(stored: string): Date | null {
  const parts = /^(\d{4})-(\d{2})-(\d{2})$/.exec(stored);
  if (!parts) return null;
  const [year, month, day] = parts.slice(1).map(Number) as [number, number, number];
  const date = new Date(year, month - 1, day);
  // Rolled over (a 31st of April) means no such day.
  return date.getMonth() === month - 1 && date.getDate() === day ? date : null;
}

// The user's default short date; a text that is no calendar day shows as stored.
export function shortDueDate(stored: string): string {
  return calendarDay(stored)?.toLocaleDateString() ?? stored;
}

// Year and day in digits, the month's short name, in the user's locale.
export function longDueDate(stored: string): string {
  return (
    calendarDay(stored)?.toLocaleDateString(undefined, { year: 'numeric', month: 'short', day: 'numeric' }) ?? stored
  );
}
