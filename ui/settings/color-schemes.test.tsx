import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { useState } from 'react';
import userEvent, { type UserEvent } from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import * as host from '../testing/fake-host';
import { colorTokens, defaultSeeds, type ColorScheme } from '../theme/colors';
import { ThemeProvider } from '../theme/theme-provider';
import { ColorSchemeManager } from './color-scheme-manager';
import { hexToHsl, hslToHex, newSchemeId, schemeFileName, schemeFileText } from './scheme-file';

vi.mock('../api/host', () => import('../testing/fake-host'));

const root = document.documentElement;
const seeds = {
  light: { primary: '262 83% 58%', background: '40 30% 96%', secondary: '30 50% 90%', destructive: '0 84.2% 60.2%' },
  dark: { primary: '262 83% 70%', background: '240 20% 10%', secondary: '240 15% 20%', destructive: '0 62.8% 30.6%' },
};
const violet: ColorScheme = { id: 's1', name: 'Violet', seeds };

let user: UserEvent;

function storedSchemes(list: unknown[], active = '') {
  host.answer('get_app_settings', [
    { key: 'color_schemes', value: JSON.stringify(list), modified_date: '' },
    { key: 'active_color_scheme', value: active, modified_date: '' },
  ]);
}

const storedWrites = () =>
  host
    .callsOf('set_app_setting')
    .filter((call) => call.args.key === 'color_schemes')
    .map((call) => JSON.parse(call.args.value as string) as ColorScheme[]);

const rows = () => screen.queryAllByTestId('color-scheme');
const rowNames = () => rows().map((row) => row.textContent);

function renderManager() {
  render(
    <ThemeProvider>
      <ColorSchemeManager />
    </ThemeProvider>,
  );
}

beforeEach(() => {
  host.resetHost();
  host.answer('set_app_setting', null);
  user = userEvent.setup({ delay: null });
});

afterEach(() => {
  root.removeAttribute('style');
  root.className = '';
});

describe('colour conversions for the picker', () => {
  test.each([
    ['#ff0000', '0 100% 50%'],
    ['#808080', '0 0% 50.2%'],
    ['#123456', '210 65.4% 20.4%'],
    ['#020817', '222.9 84% 4.9%'],
    ['#abc', '0 0% 0%'],
  ])('hexToHsl(%s) is %s', (hex, text) => expect(hexToHsl(hex)).toBe(text));

  test.each([
    ['222.2 47.4% 11.2%', '#0f172a'],
    ['0 84.2% 60.2%', '#ef4444'],
    ['222.2 84% 4.9%', '#020817'],
    ['0 0% 100%', '#ffffff'],
  ])('hslToHex(%s) is %s', (text, hex) => expect(hslToHex(text)).toBe(hex));

  test('scheme ids are up to seven characters of 0-9 and a-z', () => {
    for (let draw = 0; draw < 50; draw += 1) expect(newSchemeId()).toMatch(/^[0-9a-z]{1,7}$/);
  });
});

describe('scheme files', () => {
  test('the offered name folds case and runs of white space; the text is the scheme, two-space indented', () => {
    const scheme: ColorScheme = { id: 'ab12', name: 'My Dark  Theme', seeds: defaultSeeds };
    expect(schemeFileName(scheme)).toBe('my-dark-theme.nubo-scheme.json');
    expect(schemeFileText(scheme)).toBe(
      `{\n  "id": "ab12",\n  "name": "My Dark  Theme",\n  "seeds": {\n    "light": {\n      "primary": "222.2 47.4% 11.2%",\n` +
        `      "background": "0 0% 100%",\n      "secondary": "210 40% 96.1%",\n      "destructive": "0 84.2% 60.2%"\n` +
        `    },\n    "dark": {\n      "primary": "210 40% 98%",\n      "background": "222.2 84% 4.9%",\n` +
        `      "secondary": "217.2 32.6% 17.5%",\n      "destructive": "0 62.8% 30.6%"\n    }\n  }\n}`,
    );
  });

  test('export offers the file name with the scheme filter and writes the scheme there', async () => {
    const imported = { ...violet, author: 'kept' };
    storedSchemes([imported]);
    host.answer('plugin:dialog|save', '/home/u/violet.nubo-scheme.json');
    host.answer('plugin:fs|write_text_file', null);
    renderManager();
    await user.click(await screen.findByRole('button', { name: 'Export' }));
    await waitFor(() => expect(host.callsOf('plugin:fs|write_text_file')).toHaveLength(1));
    expect(host.callsOf('plugin:dialog|save')[0]!.args).toEqual({
      options: { defaultPath: 'violet.nubo-scheme.json', filters: [{ name: 'Nubo Scheme', extensions: ['json'] }] },
    });
    expect(host.callsOf('plugin:fs|write_text_file')[0]!.args).toEqual({
      path: '/home/u/violet.nubo-scheme.json',
      data: JSON.stringify(imported, null, 2),
    });
  });

  test('a good file is added last under a new id, keeping its other members, and is not activated', async () => {
    storedSchemes([violet], 's1');
    host.answer('plugin:dialog|open', '/home/u/violet.nubo-scheme.json');
    host.answer('plugin:fs|read_text_file', JSON.stringify({ ...violet, author: 'kept' }, null, 2));
    renderManager();
    await screen.findByText('Violet');
    await user.click(screen.getByRole('button', { name: 'Import' }));
    await waitFor(() => expect(rowNames()).toEqual(['Violet', 'Violet']));

    const [written] = storedWrites();
    expect(written).toHaveLength(2);
    expect(written![1]).toEqual({ id: expect.not.stringMatching(/^s1$/), name: 'Violet', seeds, author: 'kept' });
    expect(Object.keys(written![1]!)).toEqual(['id', 'name', 'seeds', 'author']);
    expect(host.callsOf('plugin:dialog|open')[0]!.args).toEqual({
      options: { filters: [{ name: 'Nubo Scheme', extensions: ['json'] }], multiple: false },
    });
    expect(within(rows()[1]!).getByRole('button', { name: 'Activate' })).toBeTruthy();
  });

  test.each([
    ['text that is not JSON', '{"name": ', 'the file is not JSON'],
    ['a list', '[]', 'it holds no colour scheme object'],
    ['a scheme without a name', JSON.stringify({ seeds }), 'the scheme has no name'],
    ['a scheme without dark colours', JSON.stringify({ name: 'Half', seeds: { light: seeds.light } }), 'the scheme has no dark colours'],
    [
      'a colour that is not a colour text',
      JSON.stringify({ name: 'Odd', seeds: { ...seeds, light: { ...seeds.light, secondary: '#ff0000' } } }),
      'its light secondary colour is missing or not a colour text',
    ],
    [
      'a colour out of range',
      JSON.stringify({ name: 'Odd', seeds: { ...seeds, dark: { ...seeds.dark, background: '40 130% 50%' } } }),
      'its dark background colour',
    ],
  ])('%s is refused with a clear message and changes nothing', async (_case, text, reason) => {
    storedSchemes([violet]);
    host.answer('plugin:dialog|open', '/home/u/bad.json');
    host.answer('plugin:fs|read_text_file', text);
    renderManager();
    await screen.findByText('Violet');
    await user.click(screen.getByRole('button', { name: 'Import' }));
    const message = await screen.findByRole('alert');
    expect(message.textContent).toContain('Could not import the scheme: /home/u/bad.json holds no usable colour scheme');
    expect(message.textContent).toContain(reason);
    expect(rowNames()).toEqual(['Violet']);
    expect(host.callsOf('set_app_setting')).toEqual([]);
  });

  test('a file that cannot be read says why; a cancelled dialog does nothing', async () => {
    storedSchemes([]);
    host.answer('plugin:dialog|open', null);
    renderManager();
    await user.click(await screen.findByRole('button', { name: 'Import' }));
    await waitFor(() => expect(host.callsOf('plugin:dialog|open')).toHaveLength(1));
    expect(host.callsOf('plugin:fs|read_text_file')).toEqual([]);
    expect(screen.queryByRole('alert')).toBeNull();

    host.answer('plugin:dialog|open', '/home/u/gone.json');
    host.rejectWith('plugin:fs|read_text_file', 'cannot read /home/u/gone.json: No such file or directory (os error 2)');
    await user.click(screen.getByRole('button', { name: 'Import' }));
    expect((await screen.findByRole('alert')).textContent).toBe(
      'Could not import the scheme: cannot read /home/u/gone.json: No such file or directory (os error 2)',
    );
    expect(host.callsOf('set_app_setting')).toEqual([]);
  });
});

describe('the manager', () => {
  test('a new scheme: spaces-only name keeps Save off, a picked colour is stored as a colour text, the name trimmed', async () => {
    storedSchemes([]);
    renderManager();
    expect(await screen.findByText('No custom schemes yet.')).toBeTruthy();
    await user.click(screen.getByRole('button', { name: 'New Scheme' }));

    const name = screen.getByPlaceholderText('My Scheme');
    expect(document.activeElement).toBe(name);
    await user.type(name, '   ');
    expect(screen.getByRole('button', { name: 'Save' })).toHaveProperty('disabled', true);
    await user.type(name, ' Sunset  ');

    const dark = screen.getByRole('group', { name: 'Dark' });
    const darkPrimary = within(dark).getByLabelText('Primary') as HTMLInputElement;
    expect(darkPrimary.value).toBe(hslToHex(defaultSeeds.dark.primary));
    fireEvent.input(darkPrimary, { target: { value: '#123456' } });
    expect(within(dark).getByText('210 65.4% 20.4%')).toBeTruthy();

    await user.click(screen.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(rowNames()).toEqual(['Sunset']));
    const [[saved]] = storedWrites() as [[ColorScheme]];
    expect(Object.keys(saved)).toEqual(['id', 'name', 'seeds']);
    expect(saved.name).toBe('Sunset');
    expect(saved.seeds).toEqual({ light: defaultSeeds.light, dark: { ...defaultSeeds.dark, primary: '210 65.4% 20.4%' } });
    expect(Object.keys(saved.seeds.dark)).toEqual(['primary', 'background', 'secondary', 'destructive']);
  });

  test('activating drives the page tokens; editing the active scheme changes them at once; deleting it restores the sheet', async () => {
    storedSchemes([violet]);
    renderManager();
    await user.click(await screen.findByRole('button', { name: 'Activate' }));
    expect(root.style.getPropertyValue('--primary')).toBe(seeds.light.primary);
    expect(screen.getByRole('button', { name: 'Deactivate' })).toBeTruthy();

    await user.click(screen.getByRole('button', { name: 'Edit' }));
    const lightPrimary = within(screen.getByRole('group', { name: 'Light' })).getByLabelText('Primary');
    fireEvent.input(lightPrimary, { target: { value: '#ff0000' } });
    await user.click(screen.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(root.style.getPropertyValue('--primary')).toBe('0 100% 50%'));

    await user.click(screen.getByRole('button', { name: 'Delete' }));
    await waitFor(() => expect(colorTokens.filter((token) => root.style.getPropertyValue(token))).toEqual([]));
    expect(await screen.findByText('No custom schemes yet.')).toBeTruthy();
  });

  test('stored schemes that cannot be used are not listed, and the manager says why instead of "No custom schemes yet."', async () => {
    storedSchemes([{ id: 'x1', name: 'Half', seeds: { light: seeds.light } } as unknown as ColorScheme]);
    renderManager();
    expect(
      (await screen.findByRole('status')).textContent,
    ).toBe('1 stored colour scheme is not listed because it cannot be used. "Half": the scheme has no dark colours.');
    expect(screen.queryByText('No custom schemes yet.')).toBeNull();
    expect(rowNames()).toEqual([]);
  });

  test('a failed save keeps the form open and says why', async () => {
    storedSchemes([]);
    renderManager();
    await user.click(await screen.findByRole('button', { name: 'New Scheme' }));
    await user.type(screen.getByPlaceholderText('My Scheme'), 'Dusk');
    host.rejectWith('set_app_setting', 'disk full');
    await user.click(screen.getByRole('button', { name: 'Save' }));
    expect((await screen.findByRole('alert')).textContent).toBe('Could not save the scheme: disk full');
    expect(screen.getByPlaceholderText('My Scheme')).toBeTruthy();
  });

  test('while the schemes could not be read, the failure shows and no change can be made; showing it again retries', async () => {
    host.rejectWith('get_app_settings', 'database is locked');
    const { unmount } = render(
      <ThemeProvider>
        <ColorSchemeManager />
      </ThemeProvider>,
    );
    expect((await screen.findByRole('alert')).textContent).toContain('database is locked');
    for (const name of ['New Scheme', 'Import']) expect(screen.getByRole('button', { name })).toHaveProperty('disabled', true);
    expect(screen.queryByText('No custom schemes yet.')).toBeNull();
    unmount();

    // The provider stays; only the manager goes and comes back.
    storedSchemes([violet]);
    host.rejectWith('get_app_settings', 'database is locked');
    const view = render(
      <ThemeProvider>
        <Toggle />
      </ThemeProvider>,
    );
    await waitFor(() => expect(host.callsOf('get_app_settings')).toHaveLength(2));
    storedSchemes([violet]);
    await user.click(view.getByRole('button', { name: 'show' }));
    expect(await screen.findByText('Violet')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'New Scheme' })).toHaveProperty('disabled', false);
  });
});

function Toggle() {
  const [shown, setShown] = useState(false);
  return (
    <>
      <button type="button" onClick={() => setShown(true)}>
        show
      </button>
      {shown && <ColorSchemeManager />}
    </>
  );
}
