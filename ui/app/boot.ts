import { requestAudioServerAddress } from '../player/audio-server';

// A frame that never comes (a window that is not shown draws none) holds the start no longer than this.
const longestWaitForFrame = 250;

// Resolves once the page has drawn what it holds, so the splash is on the screen.
export function afterNextPaint(): Promise<void> {
  return new Promise((resolve) => {
    let waiting = true;
    const go = () => {
      if (!waiting) return;
      waiting = false;
      resolve();
    };
    // Frame callbacks run just before the frame is drawn; a task queued from one runs after it.
    requestAnimationFrame(() => setTimeout(go, 0));
    setTimeout(go, longestWaitForFrame);
  });
}

export interface RestOfPage {
  startPage(root: HTMLElement): void;
}

// The start page's first script is small: it sends the first command, lets the splash reach the
// screen, and only then loads and starts the rest, whose parse would otherwise keep the splash off it.
export async function bootPage(root: HTMLElement, loadRest: () => Promise<RestOfPage>): Promise<void> {
  void requestAudioServerAddress();
  await afterNextPaint();
  const { startPage } = await loadRest();
  startPage(root);
}
