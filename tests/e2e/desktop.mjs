// The real desktop around the window under Xvfb: keys, pointer and native
// dialogs driven with xdotool, pictures of the whole screen with import.

import { execFileSync } from 'node:child_process';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const xdotool = (...args) => execFileSync('xdotool', args.map(String), { encoding: 'utf8' }).trim();

// Focus, waited for a few seconds at most: with no window manager the wait can
// miss the change; the keys that follow are sent to the window either way.
function focusWithin(window) {
  try {
    execFileSync('xdotool', ['windowfocus', '--sync', String(window)], { timeout: 5000 });
  } catch {
    execFileSync('xdotool', ['windowfocus', String(window)]);
  }
}

// A window that closes while xdotool walks the tree (an alert just answered)
// fails the walk with BadWindow; the next walk no longer meets it.
export function mainWindow() {
  for (let attempt = 1; ; attempt++) {
    try {
      return xdotool('search', '--name', '^Nubo$').split('\n')[0];
    } catch (error) {
      if (attempt === 3 || !String(error.stderr).includes('BadWindow')) throw error;
    }
  }
}

export function focusMainWindow() {
  xdotool('windowfocus', '--sync', mainWindow());
}

// Keys as the user types them, e.g. 'ctrl+w'.
export function pressKeys(...keys) {
  for (const key of keys) xdotool('key', '--clearmodifiers', key);
}

export function typeText(text) {
  xdotool('type', '--delay', 30, text);
}

// Puts the pointer on a screen point and returns once it is seen there. Not
// `mousemove --sync`: that waits for the pointer to leave where it was, so a
// move to where it already is sits out xdotool's whole 500-poll wait (15 s on
// a quiet machine, past the 20 s bound on a busy one). The move and the look
// go down one connection, so the look sees the move; a pointer held still
// (frozen by a grab) is given a while and asked again.
export function pointerTo(x, y) {
  const target = { x: Math.round(Number(x)), y: Math.round(Number(y)) };
  const end = Date.now() + 30000;
  for (;;) {
    const at = xdotool('mousemove', target.x, target.y, 'getmouselocation', '--shell');
    const value = (name) => Number(new RegExp(`^${name}=(-?\\d+)`, 'm').exec(at)?.[1]);
    if (value('X') === target.x && value('Y') === target.y) return;
    if (Date.now() > end) throw new Error(`the pointer stays at ${value('X')},${value('Y')}, not ${target.x},${target.y}`);
    Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 100);
  }
}

export function clickAt(x, y) {
  pointerTo(x, y);
  xdotool('click', 1);
}

// A real pointer drag in small steps, so the page sees every move.
export async function dragBy(from, dx, dy = 0, steps = 6) {
  pointerTo(from.x, from.y);
  xdotool('mousedown', 1);
  for (let step = 1; step <= steps; step += 1) {
    pointerTo(from.x + (dx * step) / steps, from.y + (dy * step) / steps);
    await sleep(30);
  }
  xdotool('mouseup', 1);
}

// Where the window's view starts on the screen: it sits below the native menu bar.
async function viewOrigin(app) {
  const innerHeight = await app.execute('return window.innerHeight');
  const geometry = xdotool('getwindowgeometry', '--shell', mainWindow());
  const value = (name) => Number(new RegExp(`${name}=(\\d+)`).exec(geometry)[1]);
  return { left: value('X'), top: value('Y'), viewTop: value('Y') + value('HEIGHT') - innerHeight };
}

// The screen point of an element's centre.
export async function screenCentreOf(app, selector) {
  const { x, y } = await app.execute(
    `const box = document.querySelector(arguments[0]).getBoundingClientRect();
     return { x: box.left + box.width / 2, y: box.top + box.height / 2 };`,
    [selector],
  );
  const origin = await viewOrigin(app);
  return { x: Math.round(origin.left + x), y: Math.round(origin.viewTop + y) };
}

// The native menu bar's place on the screen: its left, top and height.
export async function menuBar(app) {
  const { left, top, viewTop } = await viewOrigin(app);
  return { x: left, y: top, height: viewTop - top };
}

export function screenshotRoot(path) {
  execFileSync('import', ['-window', 'root', path]);
}

function visibleWindows(namePattern) {
  try {
    return xdotool('search', '--onlyvisible', '--name', namePattern).split('\n').filter(Boolean);
  } catch {
    return []; // xdotool exits 1 when nothing matches
  }
}

// Answers the GTK file dialog the page asked for, as a user would: the newest visible window of
// that name, a moment for it to fill in, the location field, the path, Enter. A dialog still
// settling may drop the keys, so they are sent again until it closes.
export async function chooseInFileDialog(path, name = '^(Open File|Select Folder)$') {
  const end = Date.now() + 15000;
  while (visibleWindows(name).length === 0) {
    if (Date.now() > end) throw new Error(`no file dialog (${name}) appeared`);
    await sleep(100);
  }
  for (let attempt = 0; attempt < 3; attempt += 1) {
    const window = visibleWindows(name).at(-1);
    if (!window) return;
    await sleep(1000);
    focusWithin(window);
    xdotool('key', '--clearmodifiers', 'ctrl+l');
    await sleep(200);
    xdotool('type', '--delay', 10, path);
    await sleep(200);
    xdotool('key', '--clearmodifiers', 'Return');
    for (let wait = 0; wait < 30 && visibleWindows(name).includes(window); wait += 1) await sleep(100);
  }
  if (visibleWindows(name).length > 0) throw new Error(`the file dialog did not take ${path}`);
}
