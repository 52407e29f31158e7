// A list reply's entries parsed as its text arrives, part by part, so that the
// parse of a long list overlaps the waits for its later parts instead of all
// of it following the last one, and a reader that needs only the first few
// can stop as soon as they are there.

const listStart = '{"ok":[';
const comma = 44;
const quote = 34;
const backslash = 92;
const opening = new Set([91, 123]); // [ {
const closing = new Set([93, 125]); // ] }

export class ListStream {
  private readonly entries: unknown[] = [];
  // The text after the last entry parsed, scanned up to `scanned`.
  private pending = '';
  private scanned = 0;
  private started = false;
  private depth = 1;
  private inString = false;
  private escaped = false;
  private afterComma = false;
  private state: 'reading' | 'ended' | 'other' = 'reading';

  // The entries whole so far, in order: each is complete once the comma after it
  // (or the list's end) has come.
  get parsed(): readonly unknown[] {
    return this.entries;
  }

  // The next piece of the reply's text, in order.
  feed(piece: string): void {
    // After the list only the envelope's end may come.
    if (this.state === 'ended') this.pending += piece;
    if (this.state !== 'reading') return;
    let text = this.pending + piece;
    if (!this.started) {
      if (text.length < listStart.length) {
        this.pending = text;
        return;
      }
      if (!text.startsWith(listStart)) {
        this.state = 'other';
        return;
      }
      text = text.slice(listStart.length);
      this.started = true;
    }
    let boundary = -1;
    for (let at = this.scanned; at < text.length; at += 1) {
      const code = text.charCodeAt(at);
      if (this.inString) {
        if (this.escaped) this.escaped = false;
        else if (code === backslash) this.escaped = true;
        else if (code === quote) this.inString = false;
      } else if (code === quote) {
        this.inString = true;
      } else if (opening.has(code)) {
        this.depth += 1;
      } else if (closing.has(code)) {
        this.depth -= 1;
        if (this.depth === 0) {
          this.end(text.slice(boundary + 1, at), text.slice(at + 1), boundary >= 0 ? text.slice(0, boundary) : null);
          return;
        }
      } else if (code === comma && this.depth === 1) {
        boundary = at;
      }
    }
    if (boundary >= 0) {
      this.add(text.slice(0, boundary));
      text = text.slice(boundary + 1);
      this.afterComma = true;
    }
    this.pending = text;
    this.scanned = text.length;
  }

  // The list, when the text fed was a list's envelope and nothing else; null
  // otherwise (an error, a value that is no list, a text cut short or not
  // JSON), for the caller to read the whole text as any other reply.
  finish(): unknown[] | null {
    if (this.state !== 'ended' || this.pending.trim() !== '}') return null;
    return this.entries;
  }

  private end(last: string, tail: string, before: string | null): void {
    if (before !== null) {
      this.add(before);
      this.afterComma = true;
    }
    if (last.trim() === '') {
      // "[]" is a list; "[1,]" is not JSON.
      if (this.afterComma) this.state = 'other';
    } else {
      this.add(last);
    }
    if (this.state === 'reading') this.state = 'ended';
    this.pending = tail;
  }

  private add(entries: string): void {
    if (this.state === 'other') return;
    try {
      for (const entry of JSON.parse(`[${entries}]`) as unknown[]) this.entries.push(entry);
    } catch {
      this.state = 'other';
    }
  }
}
