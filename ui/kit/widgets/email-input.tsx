import { forwardRef, useState, type ChangeEvent, type InputHTMLAttributes } from 'react';
import { InputGroup, InputGroupAddon, InputGroupInput, InputGroupText } from '../input-group';
import { maskEmail } from './masks';

interface EmailInputProps extends Omit<InputHTMLAttributes<HTMLInputElement>, 'value' | 'onChange' | 'type'> {
  value?: string;
  onChange?: (event: ChangeEvent<HTMLInputElement>) => void;
}

// Masked while it has no focus; the mask changes only what is shown, never the value.
export const EmailInput = forwardRef<HTMLInputElement, EmailInputProps>(
  ({ value = '', onChange, placeholder = 'name@example.com', className, onFocus, onBlur, ...props }, ref) => {
    const [focused, setFocused] = useState(false);
    return (
      <InputGroup className={className}>
        <InputGroupAddon align="inline-start">
          <InputGroupText>@</InputGroupText>
        </InputGroupAddon>
        <InputGroupInput
          ref={ref}
          type={focused ? 'email' : 'text'}
          value={focused ? value : maskEmail(value)}
          placeholder={placeholder}
          onChange={(event) => onChange?.(event)}
          onFocus={(event) => {
            setFocused(true);
            onFocus?.(event);
          }}
          onBlur={(event) => {
            setFocused(false);
            onBlur?.(event);
          }}
          {...props}
        />
      </InputGroup>
    );
  },
);
EmailInput.displayName = 'EmailInput';
