// Stands in for the page's audio element in player tests (jsdom plays nothing): records what the
// player asks of it, and lets a test fire its media events and refuse a start.

export class FakeAudio extends EventTarget {
  static instances: FakeAudio[] = [];
  // canPlayType's answers by MIME type; anything else gets the empty text.
  static answers = new Map<string, CanPlayTypeResult>();
  static asked: string[] = [];

  src = '';
  sources: string[] = [];
  preload = '';
  volume = 1;
  currentTime = 0;
  duration = Number.NaN;
  error: { code: number; message: string } | null = null;
  paused = true;
  seeking = false;
  readyState = 0;
  loads = 0;
  playCalls = 0;
  // The reason the next play() is refused with, when set.
  refusal: unknown = undefined;

  constructor() {
    super();
    FakeAudio.instances.push(this);
    // Record every source the player hands over, not only the last.
    let source = '';
    Object.defineProperty(this, 'src', {
      get: () => source,
      set: (value: string) => {
        source = value;
        this.sources.push(value);
      },
    });
  }

  static reset(): void {
    FakeAudio.instances = [];
    FakeAudio.answers = new Map();
    FakeAudio.asked = [];
  }

  // The player's own element: the first one made (format tests make throwaway ones later).
  static get player(): FakeAudio {
    return FakeAudio.instances[0]!;
  }

  canPlayType(type: string): CanPlayTypeResult {
    FakeAudio.asked.push(type);
    return FakeAudio.answers.get(type) ?? '';
  }

  play(): Promise<void> {
    this.playCalls += 1;
    if (this.refusal !== undefined) {
      const reason = this.refusal;
      this.refusal = undefined;
      return Promise.reject(reason);
    }
    this.paused = false;
    return Promise.resolve();
  }

  pause(): void {
    this.paused = true;
  }

  load(): void {
    this.loads += 1;
  }

  getAttribute(name: string): string | null {
    return name === 'src' && this.src !== '' ? this.src : null;
  }

  removeAttribute(name: string): void {
    if (name === 'src') this.src = '';
  }

  fire(name: string): void {
    this.dispatchEvent(new Event(name));
  }
}
