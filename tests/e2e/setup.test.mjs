// First-run setup through the page's bridge: defaults on a fresh home, the
// setup record written, and the library database opened and used.

import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { startApp } from './webdriver.mjs';

let app;
before(async () => {
  app = await startApp();
  await app.waitFor("return document.querySelector('[data-testid=setup-wizard]') !== null");
});
after(async () => {
  await app?.close();
});

const configFile = () => join(app.home, '.local/share/com.tombrefi.nubo/config.json');

test('load_config on a fresh home gives the defaults and writes nothing', async () => {
  const documents = join(app.home, 'Documents');
  assert.deepEqual(await app.bridge('load_config', {}), {
    ok: {
      library_path: join(documents, 'Nubo'),
      database_path: join(documents, 'Nubo', '.nubo.db'),
      ffmpeg_path: null,
      setup_complete: false,
    },
  });
  assert.equal(existsSync(configFile()), false);
});

test('setup completes, and the library database opens and keeps settings', async () => {
  const library = join(app.home, 'Music Library');
  mkdirSync(library);
  assert.deepEqual(await app.bridge('get_app_settings', {}), { error: 'Database not initialized' });
  assert.deepEqual(await app.bridge('complete_setup', { libraryPath: library }), { ok: null });

  const { ok: config } = await app.bridge('load_config', {});
  assert.equal(config.setup_complete, true);
  assert.equal(config.database_path, join(library, '.nubo.db'));
  assert.deepEqual(JSON.parse(readFileSync(configFile(), 'utf8')), config);

  assert.deepEqual(await app.bridge('init_database', { dbPath: config.database_path, encryptionKey: '' }),
    { ok: { ok: true, corrupted: false, missing: false } });
  assert.deepEqual(await app.bridge('set_app_setting', { key: 'backup_interval_minutes', value: '45' }), { ok: null });
  const { ok: settings } = await app.bridge('get_app_settings', {});
  assert.deepEqual(settings.map(({ key, value }) => [key, value]), [['backup_interval_minutes', '45']]);
});
