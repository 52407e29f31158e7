const bullet = '\u2022';

// Hides the middle of the part before "@"; short or "@"-less values show as they are.
export function maskEmail(value: string): string {
  const at = value.indexOf('@');
  if (at < 2) return value;
  return value[0] + bullet.repeat(Math.min(at - 2, 6)) + value[at - 1] + value.slice(at);
}

// Numbers with fewer than five digits show as they are; the length counts every character.
export function maskPhone(number: string): string {
  const digits = number.replace(/\D/g, '').length;
  if (digits < 5) return number;
  return number.slice(0, 2) + bullet.repeat(number.length - 4) + number.slice(-2);
}
