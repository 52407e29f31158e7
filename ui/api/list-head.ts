// The first entries of a list reply read from the start of its text as it
// arrives, so a view that shows five of ten thousand need not read them all.

const listStart = '{"ok":[';
const comma = 44;
const quote = 34;
const backslash = 92;
const opening = new Set([91, 123]); // [ {
const closing = new Set([93, 125]); // ] }

// Fed the same text again and again as it grows; `read` answers the JSON text
// of an array of the first `count` entries once they are whole (the whole list
// when it is shorter), or null while they are not, or when the text is not a
// list's envelope (an error, for one).
export class ListHead {
  private at = listStart.length;
  private depth = 1;
  private inString = false;
  private escaped = false;
  private entries = 0;
  private head: string | null = null;
  private notAList = false;

  constructor(private readonly count: number) {}

  read(text: string): string | null {
    if (this.head !== null || this.notAList || text.length < listStart.length) return this.head;
    if (!text.startsWith(listStart)) {
      this.notAList = true;
      return null;
    }
    if (this.count <= 0) return (this.head = '[]');
    for (; this.at < text.length; this.at += 1) {
      const code = text.charCodeAt(this.at);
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
        // The list's own end: every entry is there.
        if (this.depth === 0) return (this.head = text.slice(listStart.length - 1, this.at + 1));
      } else if (code === comma && this.depth === 1) {
        this.entries += 1;
        if (this.entries === this.count) return (this.head = `${text.slice(listStart.length - 1, this.at)}]`);
      }
    }
    return null;
  }
}
