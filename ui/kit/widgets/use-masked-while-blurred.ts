import { useState, type FocusEvent, type FocusEventHandler } from 'react';

interface FocusHandlers<E> {
  onFocus?: FocusEventHandler<E>;
  onBlur?: FocusEventHandler<E>;
}

// A field that shows `mask(text)` while it has no focus and the text itself while
// it has; the owner's own focus handlers still run. Only what is shown changes.
export function useMaskedWhileBlurred<E extends HTMLElement = HTMLInputElement>(
  text: string,
  mask: (text: string) => string,
  { onFocus, onBlur }: FocusHandlers<E> = {},
) {
  const [focused, setFocused] = useState(false);
  return {
    focused,
    shown: focused ? text : mask(text),
    onFocus: (event: FocusEvent<E>) => {
      setFocused(true);
      onFocus?.(event);
    },
    onBlur: (event: FocusEvent<E>) => {
      setFocused(false);
      onBlur?.(event);
    },
  };
}
