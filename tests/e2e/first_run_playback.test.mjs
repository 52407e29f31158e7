// Playback after a first start in the real window: the page asks for the audio server's address while
// it loads, before any configuration exists, and that answer is an error. A user walks the setup
// wizard, adds a track with a generated WAV and plays it: each play asks again; while the address
// still cannot be had the bar says why, and once it can the track plays.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, unlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { chooseInFileDialog } from './desktop.mjs';
import { button, inDialog, pageDriver, sidebarItem, tab, tableRow } from './page-driver.mjs';
import { startApp } from './webdriver.mjs';

let app;
before(async () => {
  app = await startApp();
  await app.waitFor("return document.querySelector('[data-testid=setup-wizard]') !== null", { timeoutMs: 30000 });
});
after(async () => {
  await app?.close();
});

const { find, click, type, gone } = pageDriver(() => app);
const configFile = () => join(app.home, '.local/share/com.tombrefi.nubo/config.json');
const bar = "//div[@data-testid='player-bar']";
const trackRow = (title) => `//li[@data-track-id][.//p[normalize-space()=${JSON.stringify(title)}]]`;
// The bar's position in seconds, from its first m:ss text (null without one).
const positionScript = `
  const text = [...document.querySelectorAll('[data-testid=player-bar] span')].map((s) => s.textContent).find((t) => /^\\d+:\\d\\d$/.test(t));
  const position = text ? Number(text.split(':')[0]) * 60 + Number(text.split(':')[1]) : null;`;
const barPosition = () => app.execute(`${positionScript} return position;`);
const badgeTexts = () => app.execute(`return [...document.querySelectorAll('[data-testid=player-bar] [title]')]
  .filter((e) => e.tagName !== 'BUTTON').map((e) => e.textContent)`);

test('a first run: the wizard, a track added and played; a play asks for the address again', async () => {
  // The first-run condition the page loaded under: no configuration, so no address.
  const { error: firstRunReason } = await app.bridge('get_audio_server_port', {});
  assert.ok(firstRunReason, 'on a first run the address request fails');

  await click("//button[.//span[normalize-space()='Use Default Location']]");
  await find("//span[normalize-space()='Selected:']");
  await click(button('Continue'));
  await click(button('Skip for Now'));
  await click(button('Finish Setup'));
  await app.waitFor("return document.querySelector('[data-testid=app-frame]') !== null");

  await click(sidebarItem('Projects'));
  await click("//h1[normalize-space()='Projects']/../following-sibling::button[normalize-space()='New Project']");
  await click(inDialog("//button[.//span[normalize-space()='Single']]"));
  await click(inDialog(button('Next')));
  await type("//input[@id='project-name']", 'First Light');
  await click(inDialog(button('Next')));
  await click(inDialog(button('Next')));
  await click(inDialog(button('Create Project')));
  await gone("//div[@role='dialog']");
  await click(`${tableRow('First Light')}/td[1]`);
  await find(`${tab('First Light')}[@aria-selected='true']`);

  const wav = join(app.home, 'dawn-chorus.wav');
  execFileSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', 'sine=frequency=440:duration=20', '-ac', '2',
    '-ar', '48000', '-c:a', 'pcm_s16le', '-y', wav]);
  await click(button('Add Track'));
  await click(inDialog(button('Choose File')));
  await chooseInFileDialog(wav);
  await find("//div[@data-testid='master-card']//p[normalize-space()='dawn-chorus.wav']");
  await type("//input[@id='track-title']", 'Dawn Chorus');
  await click(inDialog(button('Add Track')));
  await find(trackRow('Dawn Chorus'));

  // The configuration gone again, as on the first run: the play asks, fails, and says why.
  const config = readFileSync(configFile(), 'utf8');
  unlinkSync(configFile());
  const { error: reason } = await app.bridge('get_audio_server_port', {});
  assert.ok(reason, 'without a configuration the address request fails');
  await click(`${trackRow('Dawn Chorus')}//button[@title='Play']`);
  await find(`${bar}//*[normalize-space()=${JSON.stringify(`Playback failed: ${reason}`)}]`);
  await find(`${bar}//button[@title='Play']`);

  // With the configuration back, the next play asks again and the track plays.
  writeFileSync(configFile(), config);
  await click(`${bar}//button[@title='Toggle Mute']`);
  await click(`${bar}//button[@title='Play']`);
  await find(`${bar}//button[@title='Pause']`);
  const start = await barPosition();
  await app.waitFor(`${positionScript} return position >= ${start + 2};`);
  assert.ok((await barPosition()) >= start + 2, 'the time advances');
  assert.deepEqual((await badgeTexts()).filter((text) => text.startsWith('Playback failed')), [], 'the failure is gone');
});
