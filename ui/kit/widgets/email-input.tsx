import { forwardRef, type ChangeEvent, type InputHTMLAttributes } from 'react';
import { InputGroup, InputGroupAddon, InputGroupInput, InputGroupText } from '../input-group';
import { maskEmail } from './masks';
import { useMaskedWhileBlurred } from './use-masked-while-blurred';

interface EmailInputProps extends Omit<InputHTMLAttributes<HTMLInputElement>, 'value' | 'onChange' | 'type'> {
  value?: string;
  onChange?: (event: ChangeEvent<HTMLInputElement>) => void;
}

// Masked while it has no focus; the mask changes only what is shown, never the value.
export const EmailInput = forwardRef<HTMLInputElement, EmailInputProps>(
  ({ value = '', onChange, placeholder = 'name@example.com', className, onFocus, onBlur, ...props }, ref) => {
    const masked = useMaskedWhileBlurred(value, maskEmail, { onFocus, onBlur });
    return (
      <InputGroup className={className}>
        <InputGroupAddon align="inline-start">
          <InputGroupText>@</InputGroupText>
        </InputGroupAddon>
        <InputGroupInput
          ref={ref}
          type={masked.focused ? 'email' : 'text'}
          value={masked.shown}
          placeholder={placeholder}
          onChange={(event) => onChange?.(event)}
          onFocus={masked.onFocus}
          onBlur={masked.onBlur}
          {...props}
        />
      </InputGroup>
    );
  },
);
EmailInput.displayName = 'EmailInput';
