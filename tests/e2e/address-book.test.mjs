// The address book in the real window: an artist with a picture chosen in the real file dialog
// (copied into the library the page opened), a contact and a vendor, each created through its dialog.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { chooseInFileDialog } from './desktop.mjs';
import { button, inDialog, pageDriver, sidebarItem, startInLibrary, sleep, tableRow } from './page-driver.mjs';

let app;
let home;
let library;

before(async () => {
  ({ app, home, library } = await startInLibrary('nubo-e2e-address-book-'));
});

after(async () => {
  await app?.close();
  if (home) rmSync(home, { recursive: true, force: true, maxRetries: 10 });
});

const { find, click, type, gone, screenshot, pictures } = pageDriver(() => app);

const optionNamed = (option) => `//*[@role='option'][normalize-space()=${JSON.stringify(option)}]`;
const typeTrigger = inDialog("//button[@role='combobox'][normalize-space()='Select type...']");

test('an artist with a picture, a contact and a vendor, each through its dialog', async () => {
  const picture = join(home, 'face.png');
  execFileSync('convert', ['-size', '96x96', 'gradient:#f59e0b-#7c3aed', picture]);
  await app.bridge('create_project', { name: 'Night Drive', projectType: 'ep', libraryPath: library });

  // The configuration may point elsewhere by now; the picture still goes into the open library.
  const moved = join(home, 'Elsewhere');
  mkdirSync(moved); // the settings accept only an existing folder
  const { ok: config } = await app.bridge('load_config', {});
  assert.deepEqual(await app.bridge('save_config', { config: { ...config, library_path: moved } }), { ok: null });

  await click(sidebarItem('Artists'));
  await click(button('Add your first artist'));
  await type("//input[@id='artist-name']", 'Ada North');
  await type("//input[@id='artist-label']", 'Tide Records');
  await type("//input[@placeholder='Add genre...']", 'Pop\uE007');
  await type("//textarea[@id='artist-bio']", 'Singer and producer from the coast.\uE007Writes at night.');
  await type("//input[@id='artist-instagram']", '@ada');
  await type("//input[@id='artist-spotify']", 'https://open.spotify.com/artist/ada');
  await click(inDialog("//*[@aria-label='Artist photo']"));
  await chooseInFileDialog(picture);
  await find(inDialog("//img[@alt='Artist photo']"));
  await click(inDialog(button('Create Artist')));
  await gone("//div[@role='dialog']");
  await find(tableRow('Ada North'));

  const { ok: artists } = await app.bridge('get_artists', {});
  assert.equal(artists.length, 1);
  const [ada] = artists;
  assert.deepEqual([ada.name, ada.label, ada.genres, ada.instagram], ['Ada North', 'Tide Records', 'Pop', '@ada']);
  assert.ok(ada.image_path.startsWith(`${library}/`), `the picture lies in the open library: ${ada.image_path}`);
  assert.ok(existsSync(ada.image_path));
  assert.deepEqual(readdirSync(moved), [], 'nothing goes into the folder the configuration names now');
  assert.equal(ada.bio, 'Singer and producer from the coast.\nWrites at night.');

  // The project names her as its primary artist, so her page lists it.
  const { ok: projects } = await app.bridge('get_projects', {});
  await app.bridge('update_project', { id: projects[0].id, primaryArtistId: ada.id });
  await click(`${tableRow('Ada North')}/td[2]`);
  await find("//h1[normalize-space()='Ada North']");
  await find("//*[normalize-space()='Projects (1)']");
  await app.waitFor("return [...document.querySelectorAll('img')].some((img) => img.complete && img.naturalWidth > 0)");
  // The avatar and the picture in it show the zoom-in pointer through the page's arrow rule.
  assert.deepEqual(await app.execute(`const avatar = document.querySelector('button[title="Click to preview"]');
    return [getComputedStyle(avatar).cursor, getComputedStyle(avatar.querySelector('img')).cursor];`), ['zoom-in', 'zoom-in']);
  // The picture opens in the artwork lightbox, with her name and its own buttons.
  await click("//button[@title='Click to preview']");
  await find("//div[@role='dialog'][@aria-label='Ada North']//button[@aria-label='Fullscreen']");
  await sleep(2700); // the root's fade-in
  await pictures('artist-lightbox');
  await click("//div[@role='dialog'][@aria-label='Ada North']//button[@aria-label='Close']");
  await gone("//div[@role='dialog']");
  await pictures('artist-detail');
  await screenshot('artist-detail-light');
  await click("//button[@aria-label='Toggle theme']");
  await click("//*[@role='menuitem'][normalize-space()='Dark']");
  await app.waitFor("return document.documentElement.classList.contains('dark')");
  await screenshot('artist-detail-dark');

  await click(sidebarItem('Contacts'));
  await click(button('New Contact'));
  await type("//input[@id='contact-name']", 'Mara Quill');
  await click(typeTrigger);
  await click(optionNamed('Company'));
  await type("//textarea[@id='contact-address']", 'Dock Road 4');
  await click(inDialog(button('Create Contact')));
  await gone("//div[@role='dialog']");
  await find(`${tableRow('Mara Quill')}/td[normalize-space()='Company']`);

  await click(sidebarItem('Vendors'));
  await click(button('New Vendor'));
  await type("//input[@id='vendor-name']", 'Harbour Sound');
  await click(typeTrigger);
  await click(optionNamed('Mastering Studio'));
  await type("//input[@id='vendor-website']", 'https://harbour.example.com');
  await click(inDialog(button('Create Vendor')));
  await gone("//div[@role='dialog']");
  await find(`${tableRow('Harbour Sound')}/td[normalize-space()='Mastering Studio']`);
  await screenshot('vendors-dark');

  const { ok: contacts } = await app.bridge('get_contacts', {});
  assert.deepEqual(contacts.map((c) => [c.name, c.contact_type, c.address, c.email]), [['Mara Quill', 'company', 'Dock Road 4', null]]);
  const { ok: vendors } = await app.bridge('get_vendors', {});
  assert.deepEqual(vendors.map((v) => [v.name, v.vendor_type, v.website, v.services]), [
    ['Harbour Sound', 'mastering_studio', 'https://harbour.example.com', null],
  ]);
});
