import { screen, waitFor, within } from '@testing-library/react';
import userEvent, { type UserEvent } from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import * as host from '../testing/fake-host';
import { loadLazyCode } from '../testing/lazy-code';
import { openTabTitles, project, renderInApp } from '../testing/test-providers';
import { ArtistDetailView, ArtistsView } from './artists-view';
import { ContactDetailView, ContactsView } from './contacts-view';
import { artist, contact, vendor } from '../testing/test-records';
import { VendorDetailView, VendorsView } from './vendors-view';

vi.mock('../api/host', () => import('../testing/fake-host'));
loadLazyCode();
vi.setConfig({ testTimeout: 20000 });

let user: UserEvent;
let consoleError: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  host.resetHost();
  host.answer('get_projects', []);
  consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
  user = userEvent.setup({ delay: null });
});

afterEach(() => vi.restoreAllMocks());

// The row of a name in any table on the page (the tab strip's probe may show the same name).
const row = (name: string) =>
  screen
    .getAllByText(name)
    .map((element) => element.closest('tr'))
    .find(Boolean) as HTMLElement;
const cells = (name: string) => [...row(name).querySelectorAll('td')].map((cell) => cell.textContent);

describe('the list pages', () => {
  test('artists: three genre chips, the present place parts, dashes, the active badge', async () => {
    host.answer('get_artists', [
      artist({ id: 'a1', name: 'Ada North', genres: 'Pop, Rock,Jazz , Funk', country: 'Norway', label: 'Tide' }),
      artist({ id: 'a2', name: 'Bo Lake', active: false }),
    ]);
    renderInApp(<ArtistsView />);
    await screen.findByRole('table');
    expect(cells('Ada North').slice(1, 6)).toEqual(['Ada North', 'PopRockJazz', 'Norway', 'Tide', 'Active']);
    expect(cells('Bo Lake').slice(2, 6)).toEqual(['—', '—', '—', 'Inactive']);
  });

  test('contacts and vendors: capitalised and labelled types, four service chips, stored unknown types', async () => {
    host.answer('get_contacts', [contact({ contact_type: 'company', email: 'm@example.com' })]);
    host.answer('get_vendors', [
      vendor({ services: 'Recording, Mixing, Mastering, PR, Marketing', website: 'studio.test' }),
      vendor({ id: 'v2', name: 'Odd Shop', vendor_type: 'caterer' }),
    ]);
    renderInApp(
      <>
        <ContactsView />
        <VendorsView />
      </>,
    );
    await waitFor(() => expect(screen.getAllByRole('table')).toHaveLength(2));
    expect(cells('Mara Quill').slice(0, 4)).toEqual(['Mara Quill', 'Company', 'm@example.com', '—']);
    expect(cells('Harbour Sound').slice(0, 4)).toEqual([
      'Harbour Sound',
      'Recording Studio',
      'RecordingMixingMasteringPR',
      'studio.test',
    ]);
    expect(cells('Odd Shop').slice(1, 4)).toEqual(['caterer', '—', '—']);
  });

  test.each([
    { View: ArtistsView, list: 'get_artists', empty: 'No artists yet.' },
    { View: ContactsView, list: 'get_contacts', empty: 'No contacts yet.' },
    { View: VendorsView, list: 'get_vendors', empty: 'No vendors yet.' },
  ])('$list with nothing stored shows "$empty" and no table', async ({ View, list, empty }) => {
    host.answer(list, []);
    renderInApp(<View />);
    expect(await screen.findByText(empty)).toBeTruthy();
    expect(screen.queryByRole('table')).toBeNull();
  });

  test('deleting a contact whose detail tab is open closes that tab and reloads; a failed delete keeps both', async () => {
    let stored = [contact(), contact({ id: 'c2', name: 'Lu Fenn' })];
    host.answerWith('get_contacts', () => stored);
    host.rejectWith('delete_contact', 'locked');
    renderInApp(<ContactsView />);
    await user.click(await screen.findByText('Mara Quill'));
    expect(openTabTitles()).toContain('Mara Quill');

    const remove = async () => {
      await user.click(within(row('Mara Quill')).getByRole('button', { name: 'Delete' }));
      await user.click(screen.getByRole('button', { name: 'Delete' }));
    };
    await remove();
    await waitFor(() => expect(consoleError).toHaveBeenCalledWith('Failed to delete contact:', 'locked'));
    expect(openTabTitles()).toContain('Mara Quill');

    host.answerWith('delete_contact', () => {
      stored = stored.slice(1);
      return null;
    });
    await remove();
    await waitFor(() => expect(screen.queryByText('Mara Quill')).toBeNull());
    expect(openTabTitles()).not.toContain('Mara Quill');
    expect(host.callsOf('delete_contact').at(-1)?.args).toEqual({ id: 'c1' });
  });
});

describe('the artist detail', () => {
  test('shows the stored artist, every genre, its projects, and opens links and Instagram without the "@"', async () => {
    host.answer('get_artist', artist({ name: 'Ada Stored', genres: 'Pop, Rock, Jazz, Funk', instagram: '@ada' }));
    host.answer('get_projects', [
      project({ id: 'p1', name: 'Odd One', type: 'field_recording', primary_artist_id: 'a1' }),
      project({ id: 'p2', name: 'Not Hers', primary_artist_id: 'a9' }),
    ]);
    host.answer('plugin:shell|open', null);
    renderInApp(<ArtistDetailView data={artist()} />);
    expect(screen.getByRole('heading', { name: 'Ada North' })).toBeTruthy();
    expect(await screen.findByRole('heading', { name: 'Ada Stored' })).toBeTruthy();
    for (const genre of ['Pop', 'Rock', 'Jazz', 'Funk']) expect(screen.getByText(genre)).toBeTruthy();
    expect(await screen.findByText('Projects (1)')).toBeTruthy();
    expect(screen.getByText('field_recording')).toBeTruthy();
    expect(screen.queryByText('Not Hers')).toBeNull();

    await user.click(screen.getByRole('button', { name: '@ada' }));
    expect(host.callsOf('plugin:shell|open').map((call) => call.args)).toEqual([{ path: 'https://www.instagram.com/ada' }]);
  });

  test('the picture opens in the artwork lightbox: name, fullscreen, close, and a click beside it closes it', async () => {
    const pictured = artist({ image_path: '/home/u/Nubo/artists/ada/ada.png' });
    host.answer('get_artist', pictured);
    renderInApp(<ArtistDetailView data={pictured} />);
    const open = async () => {
      await user.click(await screen.findByTitle('Click to preview'));
      return screen.getByRole('dialog', { name: 'Ada North' });
    };
    let lightbox = await open();
    expect(within(lightbox).getByRole('img', { name: 'Ada North' })).toBeTruthy();
    await user.click(within(lightbox).getByRole('button', { name: 'Fullscreen' }));
    expect(within(lightbox).getByRole('button', { name: 'Exit fullscreen' })).toBeTruthy();
    await user.click(within(lightbox).getByRole('button', { name: 'Close' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    lightbox = await open();
    await user.click(screen.getByTestId('lightbox-backdrop'));
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  test('the status control sends exactly id and active; the present option again sends nothing', async () => {
    host.answer('get_artist', artist());
    host.answer('update_artist', null);
    renderInApp(<ArtistDetailView data={artist()} />);
    const change = async (option: string) => {
      await user.click(screen.getByTitle('Click to change status'));
      await user.click(screen.getByRole('combobox'));
      await user.click(await screen.findByRole('option', { name: option }));
    };
    await change('Active');
    expect(host.callsOf('update_artist')).toEqual([]);
    await change('Inactive');
    await waitFor(() => expect(screen.getByTitle('Click to change status').textContent).toBe('Inactive'));
    expect(host.callsOf('update_artist').map((call) => call.args)).toStrictEqual([{ id: 'a1', active: false }]);
  });

  test('a failed read keeps the tab copy of the artist', async () => {
    host.rejectWith('get_artist', 'database is locked');
    renderInApp(<ArtistDetailView data={artist({ id: 'a2', name: 'Bo Lake' })} />);
    expect(screen.getByRole('heading', { name: 'Bo Lake' })).toBeTruthy();
    await waitFor(() => expect(host.callsOf('get_artist')).toHaveLength(1));
    expect(screen.getByRole('heading', { name: 'Bo Lake' })).toBeTruthy();
  });
});

describe('the contact and vendor details', () => {
  test('a contact shows its type label, the present sections and the added date; an edit shows the new name', async () => {
    let stored = contact({ contact_type: 'company', address: 'Dock Road 4\nHull' });
    host.answerWith('get_contact', () => stored);
    host.answer('update_contact', null);
    renderInApp(<ContactDetailView data={contact()} />);
    expect(await screen.findByText('Company')).toBeTruthy();
    expect(screen.getByText(/Dock Road 4/).textContent).toBe('Dock Road 4\nHull');
    expect(screen.queryByText('Email')).toBeNull();
    expect(screen.getByText(`Added ${new Date('2026-03-04T10:00:00+00:00').toLocaleDateString()}`)).toBeTruthy();

    await user.click(screen.getByRole('button', { name: 'Edit' }));
    const name = within(await screen.findByRole('dialog')).getByLabelText('Name *');
    await user.clear(name);
    await user.type(name, 'Mara Q Ltd');
    host.answerWith('get_contact', () => (stored = { ...stored, name: 'Mara Q Ltd' }));
    await user.click(within(screen.getByRole('dialog')).getByRole('button', { name: 'Save Changes' }));
    expect(await screen.findByRole('heading', { name: 'Mara Q Ltd' })).toBeTruthy();
  });

  test('a vendor shows all five services, an unknown type as stored, and no website section without one', async () => {
    host.answer('get_vendor', vendor({ vendor_type: 'caterer', services: 'Recording, Mixing, Mastering, PR, Marketing' }));
    renderInApp(<VendorDetailView data={vendor()} />);
    expect(await screen.findByText('caterer')).toBeTruthy();
    for (const service of ['Recording', 'Mixing', 'Mastering', 'PR', 'Marketing'])
      expect(screen.getByText(service)).toBeTruthy();
    expect(screen.queryByText('Website')).toBeNull();
  });
});
