import { Check, ChevronsUpDown } from 'lucide-react';
import { useState, type ReactNode } from 'react';
import { Button } from '../button';
import { cn } from '../cn';
import { Command, CommandEmpty, CommandGroup, CommandInput, CommandItem, CommandList } from '../command';
import { Popover, PopoverContent, PopoverTrigger } from '../popover';
import { filterByKeywords, textOf } from './search-filter';

export interface ComboboxOption {
  value: string;
  label: ReactNode;
}

interface ComboboxProps {
  // Lets a field label name the trigger, or names it where no label stands beside it.
  id?: string;
  'aria-label'?: string;
  options: readonly ComboboxOption[];
  value: string;
  onValueChange: (value: string) => void;
  placeholder?: string;
  emptyText?: string;
  searchPlaceholder?: string;
  className?: string;
}

export function Combobox({
  id,
  'aria-label': ariaLabel,
  options,
  value,
  onValueChange,
  placeholder = 'Select...',
  emptyText = 'No results found.',
  searchPlaceholder = 'Search...',
  className,
}: ComboboxProps) {
  const [open, setOpen] = useState(false);
  const selected = value === '' ? undefined : options.find((option) => option.value === value);

  // Picking the chosen option again clears the choice.
  const pick = (picked: string) => {
    onValueChange(picked === value ? '' : picked);
    setOpen(false);
  };

  return (
    <Popover open={open} onOpenChange={setOpen}>
      <PopoverTrigger asChild>
        <Button
          id={id}
          aria-label={ariaLabel}
          variant="outline"
          role="combobox"
          aria-expanded={open}
          className={cn('justify-between font-normal', className)}
        >
          <span className={cn('truncate', !selected && 'text-muted-foreground')}>
            {selected ? selected.label : placeholder}
          </span>
          <ChevronsUpDown className="h-3.5 w-3.5 opacity-50" />
        </Button>
      </PopoverTrigger>
      <PopoverContent align="start" className="w-auto min-w-[var(--radix-popover-trigger-width)] gap-0 p-0">
        <Command filter={filterByKeywords}>
          <CommandInput placeholder={searchPlaceholder} />
          <CommandList>
            <CommandEmpty>{emptyText}</CommandEmpty>
            <CommandGroup>
              {options.map((option, index) => (
                <CommandItem
                  key={`${index}:${option.value}`}
                  value={`option-${index}`}
                  keywords={[textOf(option.label)]}
                  onSelect={() => pick(option.value)}
                >
                  <Check className={cn('h-3.5 w-3.5', option.value === value ? 'opacity-100' : 'opacity-0')} />
                  {option.label}
                </CommandItem>
              ))}
            </CommandGroup>
          </CommandList>
        </Command>
      </PopoverContent>
    </Popover>
  );
}
