// The real desktop around the window under Xvfb: keys, pointer and native
// dialogs driven with xdotool, pictures of the whole screen with import.

import { execFileSync } from 'node:child_process';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const xdotool = (...args) => execFileSync('xdotool', args.map(String), { encoding: 'utf8' }).trim();

export function mainWindow() {
  return xdotool('search', '--name', '^Nubo$').split('\n')[0];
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

export function clickAt(x, y) {
  xdotool('mousemove', '--sync', x, y, 'click', 1);
}

// A real pointer drag in small steps, so the page sees every move.
export async function dragBy(from, dx, dy = 0, steps = 6) {
  xdotool('mousemove', '--sync', from.x, from.y, 'mousedown', 1);
  for (let step = 1; step <= steps; step += 1) {
    xdotool('mousemove', '--sync', Math.round(from.x + (dx * step) / steps), Math.round(from.y + (dy * step) / steps));
    await sleep(30);
  }
  xdotool('mouseup', 1);
}

// The screen point of an element's centre: the view sits below the native menu bar.
export async function screenCentreOf(app, selector) {
  const { x, y, innerHeight } = await app.execute(
    `const box = document.querySelector(arguments[0]).getBoundingClientRect();
     return { x: box.left + box.width / 2, y: box.top + box.height / 2, innerHeight: window.innerHeight };`,
    [selector],
  );
  const geometry = xdotool('getwindowgeometry', '--shell', mainWindow());
  const value = (name) => Number(new RegExp(`${name}=(\\d+)`).exec(geometry)[1]);
  const viewTop = value('Y') + value('HEIGHT') - innerHeight;
  return { x: Math.round(value('X') + x), y: Math.round(viewTop + y) };
}

export function screenshotRoot(path) {
  execFileSync('import', ['-window', 'root', path]);
}

function visibleWindows(name) {
  try {
    return xdotool('search', '--onlyvisible', '--name', name).split('\n').filter(Boolean);
  } catch {
    return []; // xdotool exits 1 when nothing matches
  }
}

// Picks a file in the GTK open dialog the page asked for, as a user would: location bar, path, Enter.
// The dialog may still be settling when it first shows, so the keys are sent again until it closes.
export async function chooseInFileDialog(path, title = '^Open File$') {
  const end = Date.now() + 10000;
  while (visibleWindows(title).length === 0) {
    if (Date.now() > end) throw new Error('the open-file dialog did not appear');
    await sleep(100);
  }
  for (let attempt = 0; attempt < 3; attempt += 1) {
    const [window] = visibleWindows(title);
    if (!window) return;
    await sleep(300);
    xdotool('windowfocus', '--sync', window);
    pressKeys('ctrl+l');
    await sleep(100);
    xdotool('type', '--delay', 5, path);
    pressKeys('Return');
    for (let wait = 0; wait < 20 && visibleWindows(title).length > 0; wait += 1) await sleep(100);
  }
  if (visibleWindows(title).length > 0) throw new Error(`the open-file dialog did not take ${path}`);
}
