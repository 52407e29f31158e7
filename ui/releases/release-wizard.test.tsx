import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import type { Track } from '../api/types';
import * as host from '../testing/fake-host';
import { withPointerEvents } from '../testing/pointer-events';
import { trackFixture } from '../testing/tracks';
import { ReleaseWizard } from './release-wizard';

vi.mock('../api/host', () => import('../testing/fake-host'));
// A whole road through a dialog of selects and switches: well under a second alone, several on a busy machine.
vi.setConfig({ testTimeout: 20_000 });

const track = (id: string, title: string, fields: Partial<Track> = {}): Track =>
  trackFixture({
    id,
    project_name: 'Night Drive',
    title,
    track_number: null,
    master_file_id: null,
    master_file_path: null,
    master_filename: null,
    created_date: '2026-12-01T10:00:00+00:00',
    modified_date: '2026-12-01T10:00:00+00:00',
    duration_seconds: null,
    sample_rate: null,
    bit_depth: null,
    channels: null,
    ...fields,
  });

const three = [
  track('t1', 'Intro', { track_number: 1, isrc: 'USRC17607839' }),
  track('t2', 'Highway', { track_number: 2 }),
  track('t3', 'Outro'),
];

function showWizard(props: { open?: boolean; projectId?: string; onClose?: (created: boolean) => void } = {}) {
  const onClose = props.onClose ?? vi.fn();
  const view = render(<ReleaseWizard open={props.open ?? true} projectId={props.projectId ?? 'p1'} onClose={onClose} />);
  const rerender = (next: { open?: boolean; projectId?: string }) =>
    view.rerender(<ReleaseWizard open={next.open ?? true} projectId={next.projectId ?? 'p1'} onClose={onClose} />);
  return { onClose, rerender };
}

// Role queries are slow in jsdom, and the suite runs on a busy machine: plain selectors where they say the same.
const button = (name: string) => screen.getByText(name, { selector: 'button' }) as HTMLButtonElement;
const list = (name: string) => [...screen.getByLabelText(name).children].map((item) => item.textContent);
const next = () => fireEvent.click(button('Next'));
const nameField = () => screen.getByLabelText(/Release Name/) as HTMLInputElement;
const card = (id: string) => screen.getByTestId(`format-${id}`);
const cardButton = (id: string) => card(id).querySelector('button')!;
const cardSwitch = (id: string) => card(id).querySelector('[role=switch]')!;
const toggleFormat = (id: string) => fireEvent.click(cardButton(id));
const trackTitles = () => [...document.querySelectorAll('[data-track-id]')].map((row) => row.textContent);
const createArgs = () => host.callsOf('create_release').map((call) => call.args);

async function choose(formatId: string, label: string, option: string) {
  fireEvent.keyDown(within(card(formatId)).getByLabelText(label), { key: 'Enter' });
  const item = await waitFor(() => {
    const found = [...document.querySelectorAll('[role=option]')].find((candidate) => candidate.textContent === option);
    if (!found) throw new Error(`no option ${option}`);
    return found;
  });
  fireEvent.click(item);
}

function setLufs(formatId: string, text: string) {
  const scope = within(card(formatId));
  if (!scope.queryByLabelText('LUFS target')) fireEvent.click(cardSwitch(formatId));
  fireEvent.change(scope.getByLabelText('LUFS target'), { target: { value: text } });
}

// Name, then the tracks step once its list has loaded.
async function toTracks(name = 'Night Drive') {
  fireEvent.change(nameField(), { target: { value: name } });
  next();
  await waitFor(() => expect(screen.queryByText('Loading tracks…')).toBeNull());
}

async function toSummary(name?: string) {
  await toTracks(name);
  next();
  next();
}

beforeEach(() => {
  host.resetHost();
  host.answer('get_tracks', three);
  host.answer('create_release', { id: 'r1' });
});
afterEach(() => vi.restoreAllMocks());

describe('steps and gating', () => {
  test('opens on Info with the name focused; a blank name keeps Next and Enter from moving on', async () => {
    showWizard();
    expect(screen.getByRole('dialog', { name: 'New Release' })).toBeTruthy();
    await waitFor(() => expect(host.callsOf('get_tracks')).toEqual([{ cmd: 'get_tracks', args: { projectId: 'p1' } }]));
    expect(document.activeElement).toBe(nameField());
    expect(nameField().placeholder).toBe('e.g. "Blue Lights"');
    expect(screen.getByText('Info').closest('li')?.getAttribute('aria-current')).toBe('step');

    expect(button('Next').disabled).toBe(true);
    fireEvent.change(nameField(), { target: { value: '   ' } });
    fireEvent.keyDown(nameField(), { key: 'Enter' });
    expect(button('Next').disabled).toBe(true);
    expect(screen.getByText('Info').closest('li')?.getAttribute('aria-current')).toBe('step');

    fireEvent.change(nameField(), { target: { value: ' Night Drive ' } });
    fireEvent.keyDown(nameField(), { key: 'Enter' });
    expect(screen.getByText('Drag to reorder. Uncheck to exclude from this release.')).toBeTruthy();
  });

  test('a project without tracks shows the empty state and cannot get past Tracks', async () => {
    host.answer('get_tracks', []);
    showWizard();
    await toTracks();
    expect(screen.getByText('No tracks in this project yet.')).toBeTruthy();
    expect(screen.getByText('Add tracks to the project first.')).toBeTruthy();
    expect(button('Next').disabled).toBe(true);
  });

  test('a failed track load goes to the console only, and the wizard stays on Tracks', async () => {
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
    host.rejectWith('get_tracks', 'Database not initialized');
    showWizard();
    await toTracks();
    expect(consoleError).toHaveBeenCalledWith('Failed to load tracks:', 'Database not initialized');
    expect(screen.getByText('No tracks in this project yet.')).toBeTruthy();
    expect(button('Next').disabled).toBe(true);
  });

  test('Cancel and the close button close without creating; Back keeps every choice', async () => {
    const { onClose } = showWizard();
    await toTracks('Night Drive');
    fireEvent.click(screen.getByLabelText('Include Highway'));
    next();
    toggleFormat('aac');
    fireEvent.click(button('Back'));
    fireEvent.click(button('Back'));
    expect(nameField().value).toBe('Night Drive');
    next();
    expect((screen.getByLabelText('Include Highway') as HTMLButtonElement).getAttribute('aria-checked')).toBe('false');
    next();
    expect(cardButton('aac').getAttribute('aria-pressed')).toBe('true');

    fireEvent.click(screen.getByText('Close').closest('button')!);
    expect(onClose).toHaveBeenLastCalledWith(false);
    fireEvent.click(button('Back'));
    fireEvent.click(button('Back'));
    fireEvent.click(button('Cancel'));
    expect(onClose).toHaveBeenCalledTimes(2);
    expect(onClose).toHaveBeenLastCalledWith(false);
    expect(createArgs()).toEqual([]);
  });

  test('a new opening starts from the defaults and loads the tracks again', async () => {
    const { rerender } = showWizard();
    await toTracks();
    next();
    toggleFormat('mp3');
    toggleFormat('wav');
    await choose('flac', 'Bit depth', '16-bit');
    rerender({ open: false });
    rerender({ open: true });
    await waitFor(() => expect(host.callsOf('get_tracks')).toHaveLength(2));
    expect(nameField().value).toBe('');
    await toSummary();
    expect(list('Output formats')).toEqual([
      'MP3 320 kbps',
      'FLAC 24-bit',
    ]);
  });

  // The host keeps the wizard mounted between openings: the step it was closed on must not be drawn first.
  test.each([
    ['Tracks', 1],
    ['Formats', 2],
    ['Summary', 3],
  ])('closed on %s, the next opening focuses Release Name on Info', async (_name, steps) => {
    const { rerender } = showWizard();
    await toTracks();
    for (let step = 1; step < steps; step += 1) next();
    expect(screen.getByText(_name).closest('li')?.getAttribute('aria-current')).toBe('step');
    rerender({ open: false });
    rerender({ open: true });
    expect(screen.getByText('Info').closest('li')?.getAttribute('aria-current')).toBe('step');
    await waitFor(() => expect(document.activeElement).toBe(nameField()));
    await waitFor(() => expect(host.callsOf('get_tracks')).toHaveLength(2));
    expect(document.activeElement).toBe(nameField());
  });
});

describe('tracks', () => {
  test('rows show number or dash, title and ISRC; All and None; the count line', async () => {
    showWizard();
    await toTracks();
    expect(trackTitles()).toEqual(['1IntroUSRC17607839', '2Highway', '–Outro']);
    expect(screen.getByText('3 of 3 tracks included')).toBeTruthy();

    fireEvent.click(screen.getByLabelText('Include Outro'));
    expect(screen.getByText('2 of 3 tracks included')).toBeTruthy();
    fireEvent.click(button('None'));
    expect(screen.queryByText(/tracks included/)).toBeNull();
    expect(button('Next').disabled).toBe(true);
    fireEvent.click(button('All'));
    expect(screen.getByText('3 of 3 tracks included')).toBeTruthy();
  });

  test('one track reads "1 of 1 track included"', async () => {
    host.answer('get_tracks', [three[0]]);
    showWizard();
    await toTracks();
    expect(screen.getByText('1 of 1 track included')).toBeTruthy();
  });

  describe('dragging the grip', () => {
    const rowHeight = 40;

    withPointerEvents();
    // jsdom lays nothing out: each row gets the box of its place in the list.
    beforeEach(() => {
      vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (this: HTMLElement) {
        const row = this.closest('[data-track-id]');
        const place = row ? [...row.parentElement!.children].indexOf(row) : 0;
        const top = row ? place * rowHeight : 0;
        const height = row ? rowHeight : 3 * rowHeight;
        return { x: 0, y: top, top, left: 0, width: 400, height, bottom: top + height, right: 400, toJSON: () => ({}) };
      });
    });

    async function drag(title: string, moves: number[]) {
      const handle = screen.getByLabelText(`Drag ${title}`);
      const start = trackTitles().findIndex((text) => text?.includes(title)) * rowHeight + 20;
      fireEvent.pointerDown(handle, { isPrimary: true, button: 0, clientX: 10, clientY: start });
      for (const dy of moves) {
        await act(async () => {
          fireEvent.pointerMove(document, { isPrimary: true, clientX: 10, clientY: start + dy });
        });
      }
      await act(async () => {
        fireEvent.pointerUp(document, { isPrimary: true, clientX: 10, clientY: start + (moves.at(-1) ?? 0) });
        // The sensor swallows clicks for a moment after a drop, as no hand could click that fast.
        await new Promise((resolve) => setTimeout(resolve, 60));
      });
    }

    test('a dragged track moves with its inclusion; an excluded one keeps its place and is left out', async () => {
      const { onClose } = showWizard();
      await toTracks();
      fireEvent.click(screen.getByLabelText('Include Highway'));
      await drag('Outro', [-10, -50, -80]);
      expect(trackTitles()).toEqual(['–Outro', '1IntroUSRC17607839', '2Highway']);
      expect(screen.getByLabelText('Include Highway').getAttribute('aria-checked')).toBe('false');

      next();
      next();
      expect(list('Track order')).toEqual(['1Outro', '2Intro']);
      fireEvent.click(button('Create Release'));
      await waitFor(() => expect(onClose).toHaveBeenCalledWith(true));
      expect(createArgs()[0]!.trackIds).toEqual(['t3', 't1']);
    });

    test('a move of under 4 pixels is no drag, and a drop back on the row itself changes nothing', async () => {
      showWizard();
      await toTracks();
      await drag('Intro', [1, 3]);
      await drag('Intro', [30, 0]);
      expect(trackTitles()).toEqual(['1IntroUSRC17607839', '2Highway', '–Outro']);
    });
  });
});

describe('formats and the create_release argument', () => {
  test('defaults: MP3 and FLAC; trimmed texts, empty optional texts left out', async () => {
    const { onClose } = showWizard();
    await toTracks('  Night Drive  ');
    next();
    expect(['mp3', 'aac', 'ogg', 'flac', 'wav', 'aiff'].map((id) => cardButton(id).getAttribute('aria-pressed'))).toEqual([
      'true', 'false', 'false', 'true', 'false', 'false',
    ]);
    expect(['mp3', 'flac', 'wav'].map((id) => within(card(id)).getByText(/Loss|Uncompressed/).textContent)).toEqual([
      'Lossy', 'Lossless', 'Uncompressed',
    ]);
    next();
    fireEvent.click(button('Create Release'));
    await waitFor(() => expect(onClose).toHaveBeenCalledWith(true));
    expect(createArgs()).toStrictEqual([
      {
        projectId: 'p1',
        name: 'Night Drive',
        trackIds: ['t1', 't2', 't3'],
        formats: [
          { format: 'mp3', bitrate: 320, normalize: false },
          { format: 'flac', bit_depth: 24, normalize: false },
        ],
      },
    ]);
  });

  test('chosen settings, sent in table order whatever the clicking order, with the summary to match', async () => {
    const { onClose } = showWizard();
    fireEvent.change(screen.getByLabelText('Version Label'), { target: { value: ' Radio Edit ' } });
    fireEvent.change(screen.getByLabelText('Notes'), { target: { value: ' for the radio ' } });
    await toTracks('Night Drive');
    next();
    toggleFormat('mp3');
    toggleFormat('flac');
    toggleFormat('wav');
    toggleFormat('aac');
    await choose('aac', 'Bitrate', '128 kbps');
    await choose('aac', 'Sample rate', '48 kHz');
    setLufs('aac', '-16.5');
    await choose('wav', 'Bit depth', '16-bit');
    await choose('wav', 'Sample rate', '88.2 kHz');
    await choose('wav', 'Sample rate', 'Keep source');
    // Normalisation switched off again sends no target, whatever the field held.
    setLufs('wav', '-9');
    fireEvent.click(cardSwitch('wav'));
    next();

    expect(screen.getByText('Radio Edit', { exact: false })).toBeTruthy();
    expect(screen.getByText('AAC, WAV')).toBeTruthy();
    expect(screen.getByText('3 tracks')).toBeTruthy();
    expect(list('Output formats')).toEqual([
      'AAC 128 kbps, 48 kHz, normalized -16.5 LUFS',
      'WAV 16-bit',
    ]);

    fireEvent.click(button('Create Release'));
    await waitFor(() => expect(onClose).toHaveBeenCalledWith(true));
    expect(createArgs()).toStrictEqual([
      {
        projectId: 'p1',
        name: 'Night Drive',
        versionLabel: 'Radio Edit',
        notes: 'for the radio',
        trackIds: ['t1', 't2', 't3'],
        formats: [
          { format: 'aac', bitrate: 128, sample_rate: 48000, normalize: true, lufs_target: -16.5 },
          { format: 'wav', bit_depth: 16, normalize: false },
        ],
      },
    ]);
  });

  test('a deselected format keeps its settings until it is selected again', async () => {
    showWizard();
    await toTracks();
    next();
    await choose('flac', 'Bit depth', '32-bit');
    await choose('flac', 'Sample rate', '96 kHz');
    setLufs('flac', '-23');
    toggleFormat('flac');
    expect(within(card('flac')).queryByLabelText('Bit depth')).toBeNull();
    toggleFormat('flac');
    next();
    expect(screen.getByText('FLAC 32-bit, 96 kHz, normalized -23 LUFS')).toBeTruthy();
  });

  test('no format selected keeps Next disabled', async () => {
    showWizard();
    await toTracks();
    next();
    toggleFormat('mp3');
    toggleFormat('flac');
    expect(button('Next').disabled).toBe(true);
  });

  test.each([
    ['an emptied field', ''],
    ['a target below what the loudness filter takes', '-70.5'],
    ['a target above it', '-4.5'],
    ['zero', '0'],
  ])('%s is refused with a clear message and cannot be sent', async (_case, text) => {
    showWizard();
    await toTracks();
    next();
    setLufs('mp3', text);
    const field = within(card('mp3')).getByLabelText('LUFS target');
    expect(field.getAttribute('aria-invalid')).toBe('true');
    expect(within(card('mp3')).getByText('Enter a LUFS target from -70 to -5.')).toBeTruthy();
    expect(button('Next').disabled).toBe(true);
    // Said again beside the greyed Next, where the eye goes when it does not move on.
    expect(screen.getByTestId('lufs-footer-refusal').textContent).toBe('MP3: Enter a LUFS target from -70 to -5.');
    // Switching normalisation off lifts the refusal: nothing of the field is sent then.
    fireEvent.click(cardSwitch('mp3'));
    expect(button('Next').disabled).toBe(false);
    expect(screen.queryByTestId('lufs-footer-refusal')).toBeNull();
  });

  test.each([
    ['-70', -70],
    ['-5', -5],
    ['-23.5', -23.5],
  ])('the target %s is taken as is', async (text, sent) => {
    const { onClose } = showWizard();
    await toTracks();
    next();
    setLufs('mp3', text);
    expect(within(card('mp3')).queryByText(/Enter a LUFS target/)).toBeNull();
    next();
    fireEvent.click(button('Create Release'));
    await waitFor(() => expect(onClose).toHaveBeenCalledWith(true));
    expect((createArgs()[0]!.formats as unknown[])[0]).toStrictEqual({ format: 'mp3', bitrate: 320, normalize: true, lufs_target: sent });
  });
});

describe('creating', () => {
  test('the summary shows the name as typed, the version, counts and numbered order', async () => {
    showWizard();
    fireEvent.change(screen.getByLabelText('Version Label'), { target: { value: 'Deluxe' } });
    await toSummary('  Night Drive ');
    const box = screen.getByText('Name').parentElement!;
    expect([...box.querySelectorAll('dt')].map((dt) => `${dt.textContent}=${dt.nextElementSibling?.textContent}`)).toEqual([
      'Name=  Night Drive ',
      'Version=Deluxe',
      'Tracks=3 tracks',
      'Formats=MP3, FLAC',
    ]);
    expect(list('Track order')).toEqual([
      '1Intro',
      '2Highway',
      '3Outro',
    ]);
  });

  test('while creating the button reads "Creating…"; a failure shows its cause, keeps everything and a retry sends again', async () => {
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
    const pending = host.hold('create_release');
    const { onClose } = showWizard();
    await toSummary();
    fireEvent.click(button('Create Release'));
    expect(button('Creating…').disabled).toBe(true);
    fireEvent.click(button('Creating…'));
    expect(pending).toHaveLength(1);

    await act(async () => pending[0]!.reject('FOREIGN KEY constraint failed'));
    expect(consoleError).toHaveBeenCalledWith('Failed to create release:', 'FOREIGN KEY constraint failed');
    expect(screen.getByRole('alert').textContent).toBe(
      'Failed to create release: the project or one of the chosen tracks was deleted after this wizard opened ' +
        '(FOREIGN KEY constraint failed). Close the wizard and open it again from the project.',
    );
    expect(onClose).not.toHaveBeenCalled();
    expect(screen.getByText('Output formats')).toBeTruthy();

    fireEvent.click(button('Create Release'));
    expect(screen.queryByRole('alert')).toBeNull();
    await act(async () => pending[1]!.resolve({ id: 'r1' }));
    expect(onClose).toHaveBeenCalledWith(true);
    expect(createArgs()).toHaveLength(2);
    expect(createArgs()[1]).toStrictEqual(createArgs()[0]);
  });

  test.each([
    { description: 'an Error', failure: new Error('database is locked'), shown: 'Failed to create release: database is locked' },
    { description: 'a text with spaces around it', failure: '  disk I/O error ', shown: 'Failed to create release: disk I/O error' },
    { description: 'nothing to say', failure: '', shown: 'Failed to create release. Please try again.' },
  ])('a failed create shows its cause: $description', async ({ failure, shown }) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    host.answerWith('create_release', () => Promise.reject(failure));
    showWizard();
    await toSummary();
    fireEvent.click(button('Create Release'));
    expect((await screen.findByRole('alert')).textContent).toBe(shown);
  });

  test('once the release exists, a later failure says it was created; Finish closes without creating it again', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const onClose = vi.fn().mockImplementationOnce(() => {
      throw new Error('the release list could not be reloaded');
    });
    showWizard({ onClose });
    await toSummary('  Night Drive ');
    fireEvent.click(button('Create Release'));
    expect((await screen.findByRole('alert')).textContent).toBe(
      'Release "Night Drive" was created, but the wizard could not close: the release list could not be reloaded. ' +
        'Press Finish to try again; the release is not created a second time.',
    );
    expect(screen.queryByText('Create Release', { selector: 'button' })).toBeNull();
    expect(button('Back').disabled).toBe(true);
    fireEvent.click(button('Finish'));
    await waitFor(() => expect(onClose).toHaveBeenCalledTimes(2));
    expect(onClose).toHaveBeenLastCalledWith(true);
    expect(createArgs()).toHaveLength(1);
  });

  test('closed by its close button after the release was created, the wizard reports it created', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const onClose = vi.fn().mockImplementationOnce(() => {
      throw new Error('the release list could not be reloaded');
    });
    showWizard({ onClose });
    await toSummary();
    fireEvent.click(button('Create Release'));
    await screen.findByRole('alert');
    fireEvent.click(screen.getByText('Close').closest('button')!);
    expect(onClose).toHaveBeenLastCalledWith(true);
    expect(createArgs()).toHaveLength(1);
  });

  test('a new opening may create a new release again', async () => {
    const onClose = vi.fn();
    const { rerender } = showWizard({ onClose });
    await toSummary();
    fireEvent.click(button('Create Release'));
    await waitFor(() => expect(onClose).toHaveBeenCalledWith(true));
    rerender({ open: false });
    rerender({ open: true });
    await toSummary('Second');
    fireEvent.click(button('Create Release'));
    await waitFor(() => expect(createArgs()).toHaveLength(2));
    expect(createArgs()[1]!.name).toBe('Second');
  });
});
