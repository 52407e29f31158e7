import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import { createWebviewWindow } from '../api/host-operations';
import { AppRoot } from './app-root';
import { onceOrAfter } from './boot';
import { documentationUrl } from './links';
import { routeMenuClicks } from './menu';
import type { StartupCheckRun } from './startup-check';

export { documentationUrl };

// "Nubo Documentation" gives "nubo-documentation".
export function windowLabelFor(title: string): string {
  return title
    .toLowerCase()
    .replace(/[^\p{L}\p{N}_ ]/gu, '')
    .replace(/ +/g, '-');
}

export function openHelpWindow(title: string, url: string): void {
  createWebviewWindow({
    label: windowLabelFor(title),
    title,
    url,
    width: 555,
    height: 777,
    visible: true,
    center: true,
  }).catch((error: unknown) => console.error('Failed to open help window:', error));
}

function isTextEntry(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target instanceof HTMLTextAreaElement || target.isContentEditable) return true;
  return target instanceof HTMLInputElement && isSingleLineText(target);
}

const nonTextInputs = new Set([
  'button', 'checkbox', 'color', 'file', 'hidden', 'image', 'radio', 'range', 'reset', 'submit',
]);

function isSingleLineText(input: HTMLInputElement): boolean {
  return !nonTextInputs.has(input.type);
}

// The web view's own context menu only where it helps: text entry or a selection.
export function suppressContextMenu(event: MouseEvent): void {
  const selected = (window.getSelection()?.toString().length ?? 0) > 0;
  if (isTextEntry(event.target) || selected) return;
  event.preventDefault();
}

// A check still under way keeps the splash, which says "Loading…" itself, this long at most
// before the root draws its own loading state in its place.
export const longestSplashWaitForCheck = 1000;

// Draws once the check has ended, or after the longest wait, whichever comes first.
function drawWhenChecked(startupCheck: StartupCheckRun, draw: () => void): void {
  if (startupCheck.result) draw();
  else onceOrAfter(longestSplashWaitForCheck, (go) => void startupCheck.found.then(go), draw);
}

// Runs once when the rest of the page has loaded (the first script has sent the start-up's
// commands and begun the check), in this order.
export function startPage(root: HTMLElement, startupCheck: StartupCheckRun): void {
  routeMenuClicks();
  document.addEventListener('contextmenu', suppressContextMenu);
  document.getElementById('help-link')?.addEventListener('click', (event) => {
    event.preventDefault();
    openHelpWindow('Nubo Documentation', documentationUrl);
  });
  const reactRoot = createRoot(root);
  // Drawn in this task, not in a later one, so no frame of the splash's comes between.
  drawWhenChecked(startupCheck, () => flushSync(() => reactRoot.render(<AppRoot startupCheck={startupCheck} />)));
}
