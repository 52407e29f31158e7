import { screen, waitFor, within } from '@testing-library/react';
import userEvent, { type UserEvent } from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import type { Artist, Contact, Vendor } from '../api/types';
import * as host from '../testing/fake-host';
import { renderInApp, testLibrary } from '../testing/test-providers';
import { ArtistDialog } from './artist-dialog';
import { ContactDialog } from './contact-dialog';
import { VendorDialog } from './vendor-dialog';
import { artist, contact, vendor } from '../testing/test-records';

vi.mock('../api/host', () => import('../testing/fake-host'));
vi.setConfig({ testTimeout: 20000 });

let user: UserEvent;
let consoleError: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  host.resetHost();
  host.answerWith('create_artist', (args) => artist({ id: 'a-new', name: String(args.name) }));
  host.answerWith('create_contact', (args) => contact({ id: 'c-new', name: String(args.name) }));
  host.answerWith('create_vendor', (args) => vendor({ id: 'v-new', name: String(args.name) }));
  for (const cmd of ['update_artist', 'update_contact', 'update_vendor']) host.answer(cmd, null);
  host.answer('save_artist_image', `${testLibrary}/artists/x.png`);
  host.answer('plugin:dialog|open', '/home/u/Pictures/face.png');
  consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
  user = userEvent.setup({ delay: null });
});

afterEach(() => vi.restoreAllMocks());

type Kind = 'artist' | 'contact' | 'vendor';

function open(kind: Kind, record: Artist | Contact | Vendor | null = null) {
  const onClose = vi.fn();
  if (kind === 'artist') renderInApp(<ArtistDialog open artist={record as Artist | null} onClose={onClose} />);
  if (kind === 'contact') renderInApp(<ContactDialog open contact={record as Contact | null} onClose={onClose} />);
  if (kind === 'vendor') renderInApp(<VendorDialog open vendor={record as Vendor | null} onClose={onClose} />);
  return onClose;
}

const dialog = () => screen.getByRole('dialog');
const field = (label: string) => within(dialog()).getByLabelText(label);
const button = (name: string | RegExp) => within(dialog()).getByRole('button', { name });

async function typeInto(label: string, text: string) {
  await user.clear(field(label));
  if (text) await user.type(field(label), text);
}
const typeTrigger = () =>
  within(dialog())
    .getAllByRole('combobox')
    .find((trigger) => /Select type|Person|Company|Studio|Plant|Other/.test(trigger.textContent ?? '')) as HTMLElement;
async function pickType(option: string) {
  await user.click(typeTrigger());
  await user.click(await screen.findByRole('option', { name: option }));
}
async function addTags(placeholder: string, tags: string[]) {
  // The placeholder shows only while the field holds no tag.
  const input = within(dialog()).getByPlaceholderText(placeholder);
  for (const tag of tags) await user.type(input, `${tag}{Enter}`);
}

const sent = () => host.calls.filter((call) => !call.cmd.startsWith('plugin:')).map((call) => [call.cmd, call.args]);

describe('the argument objects of the three dialogs', () => {
  test.each<{ description: string; kind: Kind; record?: Artist | Contact | Vendor; fill: () => Promise<void>; calls: unknown[] }>([
    {
      description: 'a new contact with only name and type sends exactly those two',
      kind: 'contact',
      fill: async () => {
        await typeInto('Name *', 'Mara Quill');
        await pickType('Company');
      },
      calls: [['create_contact', { name: 'Mara Quill', contactType: 'company' }]],
    },
    {
      description: 'a name goes as typed and an optional text of spaces is sent, an empty one is not',
      kind: 'vendor',
      fill: async () => {
        await typeInto('Name *', ' Harbour ');
        await pickType('Mastering Studio');
        await typeInto('Notes', '  ');
      },
      calls: [['create_vendor', { name: ' Harbour ', vendorType: 'mastering_studio', notes: '  ' }]],
    },
    {
      description: 'vendor services are one text joined with ", "',
      kind: 'vendor',
      fill: async () => {
        await typeInto('Name *', 'Press');
        await pickType('Pressing Plant');
        await addTags('Add service...', ['Mastering', 'Vinyl Pressing']);
      },
      calls: [['create_vendor', { name: 'Press', vendorType: 'pressing_plant', services: 'Mastering, Vinyl Pressing' }]],
    },
    {
      description: 'a new artist without a photo: genres joined with ", ", no image is saved',
      kind: 'artist',
      fill: async () => {
        await typeInto('Name *', 'Ada North');
        await addTags('Add genre...', ['Pop', 'Rock']);
        await typeInto('Email', 'not-an-address');
      },
      calls: [['create_artist', { name: 'Ada North', genres: 'Pop, Rock', email: 'not-an-address' }]],
    },
    {
      description: 'a new artist with a photo saves it into the library the page opened, never asking the configuration',
      kind: 'artist',
      fill: async () => {
        await typeInto('Name *', 'Ada North');
        await user.click(button('Artist photo'));
        await waitFor(() => expect(within(dialog()).getByAltText('Artist photo')).toBeTruthy());
      },
      calls: [
        ['create_artist', { name: 'Ada North' }],
        [
          'save_artist_image',
          { artistId: 'a-new', artistName: 'Ada North', sourcePath: '/home/u/Pictures/face.png', libraryPath: testLibrary },
        ],
      ],
    },
    {
      description: 'an edit whose email was cleared sends it empty, so it is stored cleared, and no active flag',
      kind: 'artist',
      record: artist({ email: 'ada@example.com', image_path: '/lib/a.png', label: 'Tide' }),
      fill: async () => {
        await typeInto('Email', '');
      },
      calls: [['update_artist', { id: 'a1', name: 'Ada North', email: '', label: 'Tide' }]],
    },
    {
      description: 'an edited contact sends the non-empty fields and, empty, the cleared ones; never-set ones stay out',
      kind: 'contact',
      record: contact({ email: 'm@example.com', phone: '+44 20 7946 0000' }),
      fill: async () => {
        await typeInto('Email', '');
        await typeInto('Address', 'Dock Road 4');
      },
      calls: [
        [
          'update_contact',
          { id: 'c1', name: 'Mara Quill', contactType: 'person', email: '', phone: '+44 20 7946 0000', address: 'Dock Road 4' },
        ],
      ],
    },
    {
      description: 'an edited vendor whose notes and website were cleared sends both empty',
      kind: 'vendor',
      record: vendor({ notes: 'slow', website: 'https://cut.example' }),
      fill: async () => {
        await typeInto('Notes', '');
        await typeInto('Website', '');
      },
      calls: [['update_vendor', { id: 'v1', name: 'Harbour Sound', vendorType: 'recording_studio', notes: '', website: '' }]],
    },
  ])('$description', async ({ kind, record, fill, calls }) => {
    const onClose = open(kind, record ?? null);
    await fill();
    await user.click(button(record ? 'Save Changes' : /^Create/));
    await waitFor(() => expect(onClose).toHaveBeenCalledWith(true));
    expect(sent()).toStrictEqual(calls);
  });

  test.each<{ kind: Kind; name: string; type?: string; refusal: string }>([
    { kind: 'artist', name: '   ', refusal: 'Name is required' },
    { kind: 'contact', name: '   ', type: 'Person', refusal: 'Name is required' },
    { kind: 'vendor', name: 'Harbour', refusal: 'Type is required' },
    { kind: 'contact', name: 'Mara', refusal: 'Type is required' },
  ])('$kind: "$name" without a needed value is refused with "$refusal"', async ({ kind, name, type, refusal }) => {
    const onClose = open(kind);
    await typeInto('Name *', name);
    if (type) await pickType(type);
    await user.type(field('Name *'), '{Enter}');
    expect(within(dialog()).getByText(refusal)).toBeTruthy();
    expect(sent()).toEqual([]);
    expect(onClose).not.toHaveBeenCalled();
  });

  test('picking the chosen type again clears it, and saving then needs a type', async () => {
    open('contact', contact());
    await pickType('Person');
    expect(typeTrigger().textContent).toBe('Select type...');
    await user.click(button('Save Changes'));
    expect(within(dialog()).getByText('Type is required')).toBeTruthy();
  });
});

test.each(['artist', 'contact', 'vendor'] as const)('a new %s dialog opens with the focus in Name', async (kind) => {
  open(kind);
  await waitFor(() => expect(document.activeElement).toBe(field('Name *')));
});

test('a refused save shows the reason the back end gave; a failure without one shows the general text', async () => {
  host.rejectWith('create_contact', 'UNIQUE constraint failed: contacts.email');
  open('contact');
  await typeInto('Name *', 'Ada');
  await pickType('Person');
  await user.click(button('Create Contact'));
  expect(await within(dialog()).findByText('Failed to save: UNIQUE constraint failed: contacts.email')).toBeTruthy();
  host.rejectWith('create_contact', '');
  await user.click(button('Create Contact'));
  expect(await within(dialog()).findByText('Failed to save. Please try again.')).toBeTruthy();
});

describe('a half-done artist create', () => {
  test('the created artist is edited from then on; a retry sends only the picture', async () => {
    host.rejectWith('save_artist_image', 'Failed to copy image: No space left on device');
    const onClose = open('artist');
    await typeInto('Name *', 'Ada North');
    await user.click(button('Artist photo'));
    await user.click(button('Create Artist'));

    expect(
      await within(dialog()).findByText(
        'Artist "Ada North" was created, but its picture was not saved: Failed to copy image: No space left on device. ' +
          'Press Save Changes to try the picture again, or Cancel to keep the artist without it.',
      ),
    ).toBeTruthy();
    expect(consoleError).toHaveBeenCalledWith('Failed to copy image: No space left on device');
    expect(within(dialog()).getByRole('heading', { name: 'Edit Artist' })).toBeTruthy();
    expect(onClose).not.toHaveBeenCalled();

    host.resetHost();
    host.answer('save_artist_image', `${testLibrary}/artists/x.png`);
    host.answer('update_artist', null);
    await user.click(button('Save Changes'));
    await waitFor(() => expect(onClose).toHaveBeenCalledWith(true));
    expect(sent().map(([cmd]) => cmd)).toEqual(['save_artist_image']);
  });

  test('a name changed after the failure goes in an update of the created artist, never a second create', async () => {
    host.rejectWith('save_artist_image', 'disk full');
    const onClose = open('artist');
    await typeInto('Name *', 'Ada North');
    await user.click(button('Artist photo'));
    await user.click(button('Create Artist'));
    await within(dialog()).findByText(/^Artist "Ada North" was created, but its picture was not saved: disk full\./);

    host.answer('save_artist_image', 'ok');
    await typeInto('Name *', 'Ada South');
    await user.click(button('Save Changes'));
    await waitFor(() => expect(onClose).toHaveBeenCalledWith(true));
    expect(host.callsOf('create_artist')).toHaveLength(1);
    expect(host.callsOf('update_artist').map((call) => call.args)).toStrictEqual([{ id: 'a-new', name: 'Ada South' }]);
    expect(host.callsOf('save_artist_image').at(-1)?.args).toMatchObject({ artistId: 'a-new', artistName: 'Ada South' });
  });

  test('cancelling after a half-done create still tells the opener to reload', async () => {
    host.rejectWith('save_artist_image', 'disk full');
    const onClose = open('artist');
    await typeInto('Name *', 'Ada North');
    await user.click(button('Artist photo'));
    await user.click(button('Create Artist'));
    await within(dialog()).findByText(/was created, but its picture was not saved/);
    await user.click(button('Cancel'));
    expect(onClose).toHaveBeenCalledWith(true);
  });
});
