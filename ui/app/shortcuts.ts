// The page's keyboard shortcuts, answered wherever the focus is (text fields too).

export type ShortcutAction = 'close-tab' | 'close-jobs-panel' | 'next-tab' | 'previous-tab' | 'open-settings';

export interface Shortcut {
  action: ShortcutAction;
  // Whether the web view's own handling of the key is stopped.
  preventDefault: boolean;
}

type KeyPress = Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'shiftKey'>;

// Command on a Mac, Ctrl everywhere else.
export function usesCommandKey(platform: string = navigator.platform): boolean {
  return platform.toUpperCase().includes('MAC');
}

// Key values are compared exactly: Mod+Shift+w gives "W" and is no shortcut.
export function shortcutFor(press: KeyPress, commandKey: boolean = usesCommandKey()): Shortcut | null {
  if (press.key === 'Escape') return { action: 'close-jobs-panel', preventDefault: false };
  const mod = commandKey ? press.metaKey : press.ctrlKey;
  if (!mod) return null;
  if (press.shiftKey && press.key === 'ArrowRight') return { action: 'next-tab', preventDefault: true };
  if (press.shiftKey && press.key === 'ArrowLeft') return { action: 'previous-tab', preventDefault: true };
  if (press.key === 'w') return { action: 'close-tab', preventDefault: true };
  if (press.key === ',') return { action: 'open-settings', preventDefault: false };
  return null;
}
