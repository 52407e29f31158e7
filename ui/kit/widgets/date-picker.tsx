import { format, isValid, parseISO } from 'date-fns';
import { CalendarIcon } from 'lucide-react';
import { forwardRef, useEffect, useState, type InputHTMLAttributes } from 'react';
import { Button } from '../button';
import { Calendar } from '../calendar';
import { cn } from '../cn';
import { Popover, PopoverContent, PopoverTrigger } from '../popover';

export interface DateChange {
  target: { name: string | undefined; value: string };
}

interface DatePickerProps extends Omit<InputHTMLAttributes<HTMLInputElement>, 'value' | 'onChange'> {
  value?: string;
  onChange?: (change: DateChange) => void;
}

// A date alone reads as that calendar day in local time.
function readDate(value: string | undefined): Date | undefined {
  if (!value) return undefined;
  const date = parseISO(value);
  return isValid(date) ? date : undefined;
}

export const DatePicker = forwardRef<HTMLInputElement, DatePickerProps>(
  ({ value, onChange, placeholder = 'Select date', className, name, ...props }, ref) => {
    const [shown, setShown] = useState<Date | undefined>(() => readDate(value));
    useEffect(() => setShown(readDate(value)), [value]);

    // The reported text is the clicked day's local year, month and day.
    const choose = (day: Date) => {
      setShown(day);
      onChange?.({ target: { name, value: format(day, 'yyyy-MM-dd') } });
    };

    return (
      <>
        <Popover>
          <PopoverTrigger asChild>
            <Button variant="outline" className={cn('w-full justify-start font-normal', className)}>
              <CalendarIcon className="h-3.5 w-3.5" />
              {shown ? format(shown, 'MMMM do, y') : <span className="text-muted-foreground">{placeholder}</span>}
            </Button>
          </PopoverTrigger>
          <PopoverContent align="start" className="w-auto gap-0 p-0">
            <Calendar mode="single" required selected={shown} defaultMonth={shown} onSelect={choose} />
          </PopoverContent>
        </Popover>
        <input
          ref={ref}
          type="hidden"
          name={name}
          value={shown ? format(shown, 'yyyy-MM-dd') : ''}
          readOnly
          {...props}
        />
      </>
    );
  },
);
DatePicker.displayName = 'DatePicker';
