import { X } from 'lucide-react';
import { useRef, useState, type KeyboardEvent } from 'react';
import { cn, frameFocusRing } from '../utils';

interface TagInputProps {
  value: string;
  onChange: (value: string) => void;
  suggestions?: string[];
  placeholder?: string;
  className?: string;
  cacheCustomValues?: boolean;
}

// Values that a TagInput appended to a shared suggestion list, per list, so that
// only those (never the list's own entries) leave it again.
const cachedByList = new WeakMap<string[], Set<string>>();

function cacheOf(list: string[]): Set<string> {
  let cache = cachedByList.get(list);
  if (!cache) {
    cache = new Set();
    cachedByList.set(list, cache);
  }
  return cache;
}

export function splitTags(value: string): string[] {
  return value
    .split(',')
    .map((piece) => piece.trim())
    .filter((piece) => piece !== '');
}

const closeDelayMs = 150;

export function TagInput({
  value,
  onChange,
  suggestions: givenSuggestions,
  placeholder = 'Add tag...',
  className,
  cacheCustomValues = true,
}: TagInputProps) {
  // Without a list of its own from the owner, each field keeps a private one,
  // so what is typed in one field is never offered in another.
  const [ownSuggestions] = useState<string[]>(() => []);
  const suggestions = givenSuggestions ?? ownSuggestions;
  const [text, setText] = useState('');
  const [open, setOpen] = useState(false);
  const field = useRef<HTMLInputElement>(null);
  const entries = splitTags(value);

  const needle = text.toLowerCase();
  const matching = suggestions.filter(
    (suggestion) => suggestion.toLowerCase().includes(needle) && !entries.includes(suggestion),
  );

  const add = (raw: string): string | null => {
    const tag = raw.trim();
    if (tag === '' || entries.includes(tag)) return null;
    onChange([...entries, tag].join(', '));
    setText('');
    setOpen(false);
    return tag;
  };

  const remove = (tag: string) => onChange(entries.filter((entry) => entry !== tag).join(', '));

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter' || event.key === ',') {
      event.preventDefault();
      const added = add(text);
      if (added !== null && cacheCustomValues && !suggestions.includes(added)) {
        suggestions.push(added);
        cacheOf(suggestions).add(added);
      }
      return;
    }
    if (event.key === 'Backspace' && text === '' && entries.length > 0) {
      const last = entries[entries.length - 1]!;
      remove(last);
      const cache = cacheOf(suggestions);
      if (cacheCustomValues && cache.has(last)) {
        cache.delete(last);
        const at = suggestions.indexOf(last);
        if (at >= 0) suggestions.splice(at, 1);
      }
    }
  };

  return (
    <div className={cn('relative', className)}>
      <div
        className={cn(
          'flex min-h-7 w-full flex-wrap items-center gap-1 rounded-lg border border-input bg-background px-2 py-1 text-xs',
          frameFocusRing,
        )}
        onClick={() => field.current?.focus()}
      >
        {entries.map((entry, index) => (
          <span key={`${index}:${entry}`} className="inline-flex items-center gap-1 rounded-md bg-secondary px-1.5 py-0.5">
            {entry}
            <button
              type="button"
              aria-label={`Remove ${entry}`}
              className="rounded-sm opacity-70 hover:opacity-100"
              onClick={(event) => {
                event.stopPropagation();
                remove(entry);
              }}
            >
              <X className="h-3 w-3" />
            </button>
          </span>
        ))}
        <input
          ref={field}
          value={text}
          placeholder={entries.length === 0 ? placeholder : undefined}
          className="min-w-[80px] flex-1 bg-transparent outline-none placeholder:text-muted-foreground"
          onChange={(event) => {
            setText(event.target.value);
            setOpen(true);
          }}
          onFocus={() => setOpen(true)}
          // Late close, so that a click on a suggestion still lands.
          onBlur={() => setTimeout(() => setOpen(false), closeDelayMs)}
          onKeyDown={onKeyDown}
        />
      </div>
      {open && matching.length > 0 && (
        <div
          role="listbox"
          className="absolute z-50 mt-1 max-h-48 w-full overflow-y-auto rounded-lg border bg-popover p-1 text-popover-foreground shadow-md"
        >
          {matching.map((suggestion) => (
            <button
              key={suggestion}
              type="button"
              role="option"
              aria-selected={false}
              className="block w-full rounded-md px-2 py-1 text-left text-xs hover:bg-accent hover:text-accent-foreground"
              onMouseDown={(event) => event.preventDefault()}
              onClick={() => add(suggestion)}
            >
              {suggestion}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
