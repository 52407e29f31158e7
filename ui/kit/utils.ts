// Class helpers shared by the kit's components.
export { cn } from './cn';

// Keyboard focus: a 2 px ring with a 2 px gap in the background colour.
export const focusRing =
  'focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring focus-visible:ring-offset-2 focus-visible:ring-offset-background';

// The same ring on a frame whose inner input has keyboard focus.
export const frameFocusRing =
  'has-[input:focus-visible]:ring-2 has-[input:focus-visible]:ring-ring has-[input:focus-visible]:ring-offset-2 has-[input:focus-visible]:ring-offset-background';
