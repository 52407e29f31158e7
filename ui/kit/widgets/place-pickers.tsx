import { Check, ChevronsUpDown } from 'lucide-react';
import { useState } from 'react';
import { Button } from '../button';
import { cn } from '../cn';
import { Command, CommandGroup, CommandInput, CommandItem, CommandList } from '../command';
import { Popover, PopoverContent, PopoverTrigger } from '../popover';
import { cities, countries } from '../reference-tables';
import { CountryList } from './country-list';

interface PickerProps {
  value: string;
  onValueChange: (value: string) => void;
  placeholder?: string;
}

function Trigger({ open, children }: { open: boolean; children: React.ReactNode }) {
  return (
    <PopoverTrigger asChild>
      <Button variant="outline" role="combobox" aria-expanded={open} className="w-full justify-between font-normal">
        <span className="flex items-center gap-2 truncate">{children}</span>
        <ChevronsUpDown className="h-3.5 w-3.5 opacity-50" />
      </Button>
    </PopoverTrigger>
  );
}

export function CountryPicker({ value, onValueChange, placeholder = 'Select country...' }: PickerProps) {
  const [open, setOpen] = useState(false);
  const current = countries.find((row) => row.name === value);
  return (
    <Popover open={open} onOpenChange={setOpen}>
      <Trigger open={open}>
        {current ? (
          <>
            <span>{current.flag}</span>
            <span>{current.name}</span>
          </>
        ) : (
          <span className="text-muted-foreground">{placeholder}</span>
        )}
      </Trigger>
      <PopoverContent align="start" className="w-[280px] gap-0 p-0">
        <CountryList
          selectedCode={current?.code}
          onSelect={(row) => {
            onValueChange(row.name);
            setOpen(false);
          }}
        />
      </PopoverContent>
    </Popover>
  );
}

export function CityPicker({ value, onValueChange, placeholder = 'Select or type city...' }: PickerProps) {
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState('');
  const needle = query.toLowerCase();
  const offersCustom = query !== '' && !cities.some((city) => city.toLowerCase() === needle);
  const listed = cities.filter((city) => city.toLowerCase().includes(needle));

  const pick = (city: string) => {
    onValueChange(city);
    setOpen(false);
    setQuery('');
  };

  return (
    <Popover open={open} onOpenChange={setOpen}>
      <Trigger open={open}>
        {value ? <span>{value}</span> : <span className="text-muted-foreground">{placeholder}</span>}
      </Trigger>
      <PopoverContent align="start" className="w-[280px] gap-0 p-0">
        <Command shouldFilter={false}>
          <CommandInput placeholder="Search or type city..." value={query} onValueChange={setQuery} />
          <CommandList>
            {offersCustom && (
              <CommandGroup heading="Custom">
                <CommandItem value={`custom:${query}`} onSelect={() => pick(query)}>
                  Use "{query}"
                </CommandItem>
              </CommandGroup>
            )}
            {listed.length > 0 && (
              <CommandGroup heading="Common cities">
                {listed.map((city) => (
                  <CommandItem key={city} value={`city:${city}`} onSelect={() => pick(city)}>
                    <span className="flex-1">{city}</span>
                    <Check className={cn('h-3.5 w-3.5', city === value ? 'opacity-100' : 'opacity-0')} />
                  </CommandItem>
                ))}
              </CommandGroup>
            )}
          </CommandList>
        </Command>
      </PopoverContent>
    </Popover>
  );
}
