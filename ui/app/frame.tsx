import { ThemeToggle } from '../theme/theme-toggle';

// The application's frame: header and the active view's area.
export function AppFrame() {
  return (
    <div data-testid="app-frame" className="flex h-screen w-screen flex-col bg-background text-foreground">
      <header className="flex h-10 items-center justify-end gap-2 border-b bg-card px-3">
        <ThemeToggle />
      </header>
      <main className="flex-1 overflow-auto" />
    </div>
  );
}
