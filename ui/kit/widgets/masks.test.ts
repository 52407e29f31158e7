import { expect, test } from 'vitest';
import { maskEmail, maskPhone } from './masks';

test.each([
  ['', ''],
  ['no-at-sign', 'no-at-sign'],
  ['@x.io', '@x.io'],
  ['a@x.io', 'a@x.io'],
  ['ab@x.io', 'ab@x.io'],
  ['abc@x.io', 'a•c@x.io'],
  ['abcdefghij@x.io', 'a••••••j@x.io'],
  ['abcdefghijklmnop@mail.example', 'a••••••p@mail.example'],
  ['ab@c@d', 'ab@c@d'],
])('e-mail %j shows as %j', (value, shown) => {
  expect(maskEmail(value)).toBe(shown);
});

test.each([
  ['', ''],
  ['1234', '1234'],
  ['12 34', '12 34'],
  ['12345', '12•45'],
  ['7700 900123', '77•••••••23'],
  ['(030) 1-2', '(0•••••-2'],
])('phone number %j shows as %j', (number, shown) => {
  expect(maskPhone(number)).toBe(shown);
});
