import { afterAll, beforeAll, vi } from 'vitest';

// jsdom has no pointer events: inside the calling describe block, pointer events are mouse
// events carrying the pointer's own fields, which is all the drag sensors read.
export function withPointerEvents(): void {
  beforeAll(() => {
    class PointerEvent extends MouseEvent {
      isPrimary: boolean;
      pointerId: number;
      constructor(type: string, init: PointerEventInit = {}) {
        super(type, init);
        this.isPrimary = init.isPrimary ?? false;
        this.pointerId = init.pointerId ?? 1;
      }
    }
    vi.stubGlobal('PointerEvent', PointerEvent);
  });
  afterAll(() => vi.unstubAllGlobals());
}
