import { requestAudioServerAddress } from '../player/audio-server';
import { buildAppMenu } from './menu-build';
import { beginStartupCheck, type StartupCheckRun } from './startup-check';

// A frame that never comes (a window that is not shown draws none) holds the start no longer than this.
const longestWaitForFrame = 250;

// Calls `go` once: when `arm` calls it, or after `longest` ms, whichever comes first.
export function onceOrAfter(longest: number, arm: (go: () => void) => void, go: () => void): void {
  let waiting = true;
  const once = () => {
    if (!waiting) return;
    waiting = false;
    go();
  };
  arm(once);
  setTimeout(once, longest);
}

// Resolves once the page has drawn what it holds, so the splash is on the screen.
export function afterNextPaint(): Promise<void> {
  return new Promise((resolve) =>
    // Frame callbacks run just before the frame is drawn; a task queued from one runs after it.
    onceOrAfter(longestWaitForFrame, (go) => requestAnimationFrame(() => setTimeout(go, 0)), resolve),
  );
}

// The start page asks for the style sheet for print only, so that the sheet does not hold the
// splash's first paint (the splash's own rules are inline); it applies to the screen once loaded.
// Resolves when it applies, or at once when there is no such sheet or it failed to load.
export function styleSheetApplied(): Promise<void> {
  const link = document.querySelector<HTMLLinkElement>('link[rel="stylesheet"][media="print"]');
  if (!link) return Promise.resolve();
  return new Promise((resolve) => {
    const apply = () => {
      link.media = 'all';
      resolve();
    };
    if (link.sheet) apply();
    else {
      link.addEventListener('load', apply, { once: true });
      link.addEventListener('error', () => resolve(), { once: true });
    }
  });
}

// The first script can run after the page's first paint, the splash then being drawn already.
function pagePainted(): boolean {
  return typeof performance.getEntriesByType === 'function' && performance.getEntriesByType('paint').length > 0;
}

export interface RestOfPage {
  startPage(root: HTMLElement, startupCheck: StartupCheckRun): void;
}

// The start page's first script is small: it sends the first command, lets the splash reach the
// screen, then sends the rest of the start-up's commands and loads the rest of the page, whose parse
// would otherwise keep the splash off it. The host answers them while the rest loads.
export async function bootPage(root: HTMLElement, loadRest: () => Promise<RestOfPage>): Promise<void> {
  void requestAudioServerAddress();
  const sheet = styleSheetApplied();
  // Not even a microtask's wait once the splash is drawn.
  if (!pagePainted()) await afterNextPaint();
  void buildAppMenu([], null);
  const startupCheck = beginStartupCheck();
  // The application is drawn only in its own styles.
  const [{ startPage }] = await Promise.all([loadRest(), sheet]);
  startPage(root, startupCheck);
}
