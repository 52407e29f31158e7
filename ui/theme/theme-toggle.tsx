import { Monitor, Moon, Sun } from 'lucide-react';
import { Button, type ButtonVariant } from '../kit/button';
import { cn } from '../kit/cn';
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from '../kit/menus';
import { useTheme, type ThemeChoice } from './theme-provider';

const choices: Array<{ value: ThemeChoice; label: string; Icon: typeof Sun }> = [
  { value: 'light', label: 'Light', Icon: Sun },
  { value: 'dark', label: 'Dark', Icon: Moon },
  { value: 'system', label: 'System', Icon: Monitor },
];

interface ThemeToggleProps {
  showLabel?: boolean;
  buttonVariant?: ButtonVariant;
  className?: string;
}

export function ThemeToggle({ showLabel = false, buttonVariant = 'ghost', className }: ThemeToggleProps) {
  const { theme, setTheme } = useTheme();
  const Icon = theme === 'dark' ? Moon : theme === 'light' ? Sun : Monitor;
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <Button
          variant={buttonVariant}
          size="icon"
          title="Toggle theme"
          aria-label="Toggle theme"
          className={cn(showLabel && 'w-auto px-2', className)}
        >
          <Icon className="h-4 w-4" />
          {showLabel && <span>{theme.toUpperCase()}</span>}
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end">
        {choices.map(({ value, label, Icon: ItemIcon }) => (
          <DropdownMenuItem key={value} onSelect={() => setTheme(value)}>
            <ItemIcon />
            {label}
          </DropdownMenuItem>
        ))}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
