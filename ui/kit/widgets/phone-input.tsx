import { useEffect, useRef, useState, type InputHTMLAttributes } from 'react';
import { cn, focusRing, frameFocusRing } from '../utils';
import { Popover, PopoverContent, PopoverTrigger } from '../popover';
import { countries, type Country } from '../reference-tables';
import { maskPhone } from './masks';
import { CountryList } from './country-list';
import { useMaskedWhileBlurred } from './use-masked-while-blurred';

interface PhoneState {
  country: Country | null;
  number: string;
}

// The first row, in table order, whose code starts the value: "+1" reads as the first "+1" country.
export function readPhone(value: string): PhoneState {
  const country = countries.find((row) => value.startsWith(`${row.phoneCode} `) || value === row.phoneCode);
  if (!country) return { country: null, number: value };
  return { country, number: value.slice(country.phoneCode.length).replace(/^\s/, '') };
}

const countryNamed = (name: string | undefined) =>
  name === undefined ? undefined : countries.find((row) => row.name === name);

function readWithFallback(value: string, countryName: string | undefined): PhoneState {
  const read = readPhone(value);
  return { ...read, country: read.country ?? countryNamed(countryName) ?? null };
}

function phoneText({ country, number }: PhoneState): string {
  return country ? `${country.phoneCode} ${number}`.trim() : number;
}

interface PhoneInputProps extends Omit<InputHTMLAttributes<HTMLInputElement>, 'value' | 'onChange'> {
  value?: string;
  onChange?: (value: string) => void;
  country?: string;
}

export function PhoneInput({
  value = '',
  onChange,
  country: countryName,
  placeholder = 'Phone number',
  className,
  onFocus,
  onBlur,
  ...props
}: PhoneInputProps) {
  const [state, setState] = useState<PhoneState>(() => readWithFallback(value, countryName));
  const [seenValue, setSeenValue] = useState(value);
  const [open, setOpen] = useState(false);
  const lastReported = useRef<string | null>(null);

  // A value the owner set (not one this widget reported) is read again.
  if (value !== seenValue) {
    setSeenValue(value);
    if (value !== lastReported.current) setState(readWithFallback(value, countryName));
  }

  useEffect(() => {
    const named = countryNamed(countryName);
    if (named) setState((current) => (current.country ? current : { ...current, country: named }));
  }, [countryName]);

  const report = (next: PhoneState) => {
    setState(next);
    const text = phoneText(next);
    lastReported.current = text;
    onChange?.(text);
  };

  const chosen = state.country;
  const masked = useMaskedWhileBlurred(state.number, maskPhone, { onFocus, onBlur });
  return (
    <div
      className={cn(
        'flex h-7 w-full items-center rounded-lg border border-input bg-background text-xs',
        frameFocusRing,
        className,
      )}
    >
      <Popover open={open} onOpenChange={setOpen}>
        <PopoverTrigger asChild>
          <button
            type="button"
            aria-label="Country code"
            className={cn('flex h-full items-center gap-1 border-r border-input px-2', focusRing)}
          >
            {chosen ? (
              <>
                <span>{chosen.flag}</span>
                <span className="font-mono text-muted-foreground">{chosen.phoneCode}</span>
              </>
            ) : (
              <span className="text-muted-foreground">+?</span>
            )}
          </button>
        </PopoverTrigger>
        <PopoverContent align="start" className="w-[240px] gap-0 p-0">
          <CountryList
            selectedCode={chosen?.code}
            showPhoneCode
            onSelect={(row) => {
              report({ ...state, country: row });
              setOpen(false);
            }}
          />
        </PopoverContent>
      </Popover>
      <input
        type="tel"
        value={masked.shown}
        placeholder={placeholder}
        className="h-full min-w-0 flex-1 bg-transparent px-2 outline-none placeholder:text-muted-foreground"
        onChange={(event) => report({ ...state, number: event.target.value.replace(/[^\d\s\-().]/g, '') })}
        onFocus={masked.onFocus}
        onBlur={masked.onBlur}
        {...props}
      />
    </div>
  );
}
