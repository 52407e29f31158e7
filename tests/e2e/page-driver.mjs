// Finding, clicking and typing in the real window by XPath, and screenshots under build/.

import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { homeWithLibrary, repoRoot, startApp } from './webdriver.mjs';

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const elementKey = 'element-6066-11e4-a52e-4f735466cecf';

export const inDialog = (path) => `//div[@role='dialog']${path}`;
export const button = (text) => `//button[normalize-space()=${JSON.stringify(text)}]`;
export const tableRow = (name) => `//table//tr[td[normalize-space()=${JSON.stringify(name)}]]`;
export const sidebarItem = (name) => `//nav[@aria-label='Sections']${button(name)}`;
export const tab = (title) => `//*[@role='tab'][normalize-space()=${JSON.stringify(title)}]`;

// A real pointer drag in viewport pixels: press at `from`, move in steps (well past any
// activation distance), hold a moment so the last move is seen, release at `to`.
export async function pointerDrag(app, from, to, { steps = 8, stepMs = 50, holdMs = 150, straight = false } = {}) {
  const along = (a, b, at) => Math.round(a + ((b - a) * (at + 1)) / steps);
  const moves = Array.from({ length: steps }, (_, at) => ({
    type: 'pointerMove', duration: stepMs, origin: 'viewport',
    x: straight ? from.x : along(from.x, to.x, at),
    y: along(from.y, to.y, at),
  }));
  await app.command('POST', '/actions', {
    actions: [{
      type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
      actions: [
        { type: 'pointerMove', duration: 0, origin: 'viewport', x: from.x, y: from.y },
        { type: 'pointerDown', button: 0 },
        ...moves,
        { type: 'pause', duration: holdMs },
        { type: 'pointerUp', button: 0 },
      ],
    }],
  });
  await app.command('DELETE', '/actions');
}

// Takes a getter, since the app starts only in the test file's before().
export function pageDriver(appOf) {
  async function find(xpath, { timeoutMs = 10000 } = {}) {
    const end = Date.now() + timeoutMs;
    for (;;) {
      try {
        const found = await appOf().command('POST', '/element', { using: 'xpath', value: xpath });
        return found[elementKey];
      } catch (error) {
        if (Date.now() > end) throw new Error(`no element ${xpath}: ${error.message}`);
        await sleep(100);
      }
    }
  }
  // A popover still opening under load is not yet clickable; try again a moment later.
  async function click(xpath, { timeoutMs = 5000 } = {}) {
    const end = Date.now() + timeoutMs;
    for (;;) {
      try {
        return await appOf().command('POST', `/element/${await find(xpath)}/click`, {});
      } catch (error) {
        if (!/not interactable/.test(error.message) || Date.now() > end) throw error;
        await sleep(150);
      }
    }
  }
  const type = async (xpath, text) => appOf().command('POST', `/element/${await find(xpath)}/value`, { text });
  const gone = (xpath) =>
    appOf().waitFor(`return document.evaluate(${JSON.stringify(xpath)}, document, null,
      XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue === null`);

  async function screenshot(name) {
    // Let the last change reach the screen first.
    await appOf().executeAsync('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));');
    await sleep(150);
    writeFileSync(join(repoRoot, 'build', `e2e-${name}.png`), Buffer.from(await appOf().screenshot(), 'base64'));
  }

  return { find, click, type, gone, screenshot };
}

// A fresh home whose configuration names a set-up library, and the app started on it.
export async function startInLibrary(prefix) {
  const { home, library } = homeWithLibrary(prefix, { libraryName: 'Music Library' });
  const app = await startApp({ home });
  await app.waitFor("return document.querySelector('[data-testid=app-frame]') !== null");
  return { app, home, library };
}
