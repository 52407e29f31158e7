import { Check } from 'lucide-react';
import { cn } from '../cn';
import { Command, CommandEmpty, CommandGroup, CommandInput, CommandItem, CommandList } from '../command';
import { countries, type Country } from '../reference-tables';
import { filterByKeywords } from './search-filter';

interface CountryListProps {
  selectedCode?: string;
  onSelect: (country: Country) => void;
  showPhoneCode?: boolean;
}

// The searchable list of countries that the country and phone pickers share.
export function CountryList({ selectedCode, onSelect, showPhoneCode = false }: CountryListProps) {
  return (
    <Command filter={filterByKeywords}>
      <CommandInput placeholder="Search country..." />
      <CommandList>
        <CommandEmpty>No country found.</CommandEmpty>
        <CommandGroup>
          {countries.map((row) => (
            <CommandItem key={row.code} value={row.code} keywords={[row.name]} onSelect={() => onSelect(row)}>
              <span>{row.flag}</span>
              <span className="flex-1">{row.name}</span>
              {showPhoneCode && <span className="font-mono text-muted-foreground">{row.phoneCode}</span>}
              <Check className={cn('h-3.5 w-3.5', selectedCode === row.code ? 'opacity-100' : 'opacity-0')} />
            </CommandItem>
          ))}
        </CommandGroup>
      </CommandList>
    </Command>
  );
}
