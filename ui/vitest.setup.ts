import { cleanup, configure } from '@testing-library/react';
import { afterEach } from 'vitest';

// Globals are off, so Testing Library cannot register its own cleanup.
afterEach(() => {
  cleanup();
});

// findBy and waitFor wait on a condition; on a loaded machine one second is
// not always enough for a render, so they wait longer before they fail.
configure({ asyncUtilTimeout: 5_000 });

// jsdom lacks what the popover and command-list primitives measure with.
class NoopResizeObserver {
  observe() {}
  unobserve() {}
  disconnect() {}
}
globalThis.ResizeObserver ??= NoopResizeObserver as unknown as typeof ResizeObserver;
Element.prototype.scrollIntoView ??= function scrollIntoView() {};
Element.prototype.hasPointerCapture ??= () => false;
Element.prototype.releasePointerCapture ??= () => {};
