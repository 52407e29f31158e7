import { expect, test } from 'vitest';
import { shortcutFor, usesCommandKey } from './shortcuts';

const key = (keyValue: string, modifiers: { ctrl?: boolean; meta?: boolean; shift?: boolean } = {}) => ({
  key: keyValue,
  ctrlKey: modifiers.ctrl ?? false,
  metaKey: modifiers.meta ?? false,
  shiftKey: modifiers.shift ?? false,
});

test.each([
  ['Ctrl+w', key('w', { ctrl: true }), false, 'close-tab', true],
  ['Ctrl+Shift+W (key "W")', key('W', { ctrl: true, shift: true }), false, null, false],
  ['Ctrl+Shift+ArrowRight', key('ArrowRight', { ctrl: true, shift: true }), false, 'next-tab', true],
  ['Ctrl+Shift+ArrowLeft', key('ArrowLeft', { ctrl: true, shift: true }), false, 'previous-tab', true],
  ['Ctrl+ArrowLeft without Shift', key('ArrowLeft', { ctrl: true }), false, null, false],
  ['Ctrl+,', key(',', { ctrl: true }), false, 'open-settings', false],
  ['Escape', key('Escape'), false, 'close-jobs-panel', false],
  ['w alone', key('w'), false, null, false],
  ['Meta+w off a Mac', key('w', { meta: true }), false, null, false],
  ['Command+w on a Mac', key('w', { meta: true }), true, 'close-tab', true],
  ['Ctrl+w on a Mac', key('w', { ctrl: true }), true, null, false],
] as const)('%s', (_description, press, commandKey, action, preventDefault) => {
  const shortcut = shortcutFor(press, commandKey);
  expect(shortcut?.action ?? null).toBe(action);
  expect(shortcut?.preventDefault ?? false).toBe(preventDefault);
});

test.each([
  ['MacIntel', true],
  ['macintosh', true],
  ['Linux x86_64', false],
  ['Win32', false],
])('the platform %s uses Command: %s', (platform, expected) => {
  expect(usesCommandKey(platform)).toBe(expected);
});
