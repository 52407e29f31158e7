// Finding, clicking and typing in the real window by XPath, and screenshots under build/.

import assert from 'node:assert/strict';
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

// Text on screen under the AA contrast (4.5:1, or 3:1 for large text), as the page draws it:
// each visible, enabled element with text of its own that is on top where it stands, its colour
// laid over the backgrounds below it. Boxes over a picture or gradient are left out.
export const lowContrastScript = `
  const parse = (text) => {
    const m = /rgba?\\(([\\d.]+)[, ]+([\\d.]+)[, ]+([\\d.]+)(?:[,/ ]+([\\d.]+))?\\)/.exec(text);
    return m ? [Number(m[1]), Number(m[2]), Number(m[3]), m[4] === undefined ? 1 : Number(m[4])] : null;
  };
  const over = (top, below) => [0, 1, 2].map((i) => top[i] * top[3] + below[i] * (1 - top[3])).concat(1);
  const luminance = (c) => {
    const [r, g, b] = c.slice(0, 3).map((v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const backgroundOf = (element) => {
    const layers = [];
    for (let at = element; at; at = at.parentElement) {
      const style = getComputedStyle(at);
      if (style.backgroundImage !== 'none') return null;
      const colour = parse(style.backgroundColor);
      if (colour && colour[3] > 0) layers.push(colour);
      if (colour && colour[3] >= 1) break;
    }
    return layers.reverse().reduce((below, top) => over(top, below), [255, 255, 255, 1]);
  };
  const found = [];
  for (const element of document.querySelectorAll('body *')) {
    const own = [...element.childNodes].filter((node) => node.nodeType === 3).map((node) => node.textContent).join('').trim();
    if (!own || element.closest('[aria-hidden=true], :disabled, [aria-disabled=true], [data-disabled]')) continue;
    const box = element.getBoundingClientRect();
    if (box.width === 0 || box.height === 0 || box.bottom < 0 || box.top > innerHeight || box.right < 0 || box.left > innerWidth) continue;
    const style = getComputedStyle(element);
    if (style.visibility !== 'visible') continue;
    const x = Math.min(Math.max(box.left + box.width / 2, 0), innerWidth - 1);
    const y = Math.min(Math.max(box.top + box.height / 2, 0), innerHeight - 1);
    const hit = document.elementFromPoint(x, y);
    if (!hit || !(hit === element || element.contains(hit) || hit.contains(element))) continue;
    let opacity = 1;
    for (let at = element; at; at = at.parentElement) opacity *= Number(getComputedStyle(at).opacity);
    if (opacity === 0) continue;
    const background = backgroundOf(element);
    const colour = parse(style.color);
    if (!background || !colour) continue;
    const text = over([...colour.slice(0, 3), colour[3] * opacity], background);
    const [light, dark] = [luminance(text), luminance(background)].sort((a, b) => b - a);
    const ratio = (light + 0.05) / (dark + 0.05);
    const size = parseFloat(style.fontSize);
    const large = size >= 24 || (size >= 18.66 && Number(style.fontWeight) >= 700);
    if (ratio < (large ? 3 : 4.5)) found.push({ text: own.slice(0, 60), ratio: Math.round(ratio * 100) / 100, colour: style.color, opacity });
  }
  return found;`;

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
        // A page that drew the element again between finding and clicking it (the driver may
        // say so as "unknown error" with no message, right after a resize): find it anew.
        if (!/not interactable|stale element|"error":"unknown error","message":""/.test(error.message) || Date.now() > end) throw error;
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

  // What is on screen at the default 1024 x 600 and at 1600 x 1200, light and dark, as
  // e2e-<name>-<width>-<theme>.png; the window and the theme are then as they were. `ready`
  // runs after each change, for what a resize or a theme change has to settle. Text in any of
  // them under the AA contrast fails the test once all four are taken.
  async function pictures(name, ready = async () => {}) {
    const low = [];
    // The page's first fade-in is over before the first picture.
    await appOf().waitFor(`return !document.getAnimations()
      .some((animation) => animation.animationName === 'splash-fade-in' && animation.playState === 'running')`);
    const { width, height } = await appOf().windowRect();
    const wasDark = await appOf().execute("return document.documentElement.classList.contains('dark')");
    for (const [w, h] of [[1024, 600], [1600, 1200]]) {
      await appOf().command('POST', '/window/rect', { width: w, height: h });
      await appOf().waitFor(`return window.innerWidth === ${w}`);
      for (const theme of ['light', 'dark']) {
        await appOf().execute('document.documentElement.classList.toggle("dark", arguments[0]); return true;', [theme === 'dark']);
        await ready();
        // Colours still on their way to the new theme are not what the picture is about.
        await appOf().waitFor(`return !document.getAnimations()
          .some((animation) => animation instanceof CSSTransition && animation.playState === 'running')`, { timeoutMs: 3000 })
          .catch(() => {});
        await screenshot(`${name}-${w}-${theme}`);
        for (const found of await appOf().execute(lowContrastScript)) low.push({ picture: `${w}-${theme}`, ...found });
      }
    }
    await appOf().execute('document.documentElement.classList.toggle("dark", arguments[0]); return true;', [wasDark]);
    await appOf().command('POST', '/window/rect', { width, height });
    await appOf().waitFor(`return window.innerWidth === ${width}`);
    assert.deepEqual(low, [], `text under the AA contrast in the pictures of ${name}`);
  }

  return { find, click, type, gone, screenshot, pictures };
}

// A fresh home whose configuration names a set-up library, and the app started on it.
export async function startInLibrary(prefix) {
  const { home, library } = homeWithLibrary(prefix, { libraryName: 'Music Library' });
  const app = await startApp({ home });
  await app.waitFor("return document.querySelector('[data-testid=app-frame]') !== null");
  return { app, home, library };
}

// Every box that scrolls sideways, or shows more than it has room for, and the page itself;
// the tab strip is left out, as it is meant to scroll without a bar.
export const overflowingBoxes = (app) =>
  app.execute(`return [...document.querySelectorAll('body *')].filter((element) => {
      if (element.closest('[role=tablist]')) return false;
      const style = getComputedStyle(element);
      if (!['auto', 'scroll'].includes(style.overflowX)) return false;
      return element.scrollWidth > element.clientWidth + 1;
    }).map((element) => element.getAttribute('data-testid') || element.className || element.tagName)
    .concat(document.documentElement.scrollWidth > window.innerWidth ? ['the page'] : []);`);
