import { Monitor, Moon, Sun } from 'lucide-react';
import { lazy, Suspense, useState, type KeyboardEvent, type PointerEvent } from 'react';
import { Button, type ButtonVariant } from '../kit/button';
import { cn } from '../kit/cn';
import { useTheme } from './theme-provider';

// The menu's code loads with the first press that opens it, so the frame's first script leaves it out.
const ThemeMenu = lazy(() => import('./theme-menu').then((module) => ({ default: module.ThemeMenu })));

// The presses that open a menu from its button.
const opensMenu = (event: PointerEvent) => event.button === 0 && !event.ctrlKey;
const menuKeys = ['Enter', ' ', 'ArrowDown'];

interface ThemeToggleProps {
  showLabel?: boolean;
  buttonVariant?: ButtonVariant;
  className?: string;
}

export function ThemeToggle({ showLabel = false, buttonVariant = 'ghost', className }: ThemeToggleProps) {
  const { theme } = useTheme();
  const [menuAsked, setMenuAsked] = useState(false);
  const Icon = theme === 'dark' ? Moon : theme === 'light' ? Sun : Monitor;
  const button = (opener: boolean) => (
    <Button
      variant={buttonVariant}
      size="icon"
      title="Toggle theme"
      aria-label="Toggle theme"
      aria-haspopup="menu"
      className={cn(showLabel && 'w-auto px-2', className)}
      onPointerDown={opener ? (event) => opensMenu(event) && setMenuAsked(true) : undefined}
      onKeyDown={
        opener
          ? (event: KeyboardEvent) => {
              if (!menuKeys.includes(event.key)) return;
              event.preventDefault();
              setMenuAsked(true);
            }
          : undefined
      }
    >
      <Icon className="h-4 w-4" />
      {showLabel && <span>{theme.toUpperCase()}</span>}
    </Button>
  );
  if (!menuAsked) return button(true);
  return (
    <Suspense fallback={button(false)}>
      <ThemeMenu trigger={button(false)} />
    </Suspense>
  );
}
