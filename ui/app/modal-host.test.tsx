import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, test, vi } from 'vitest';
import * as host from '../testing/fake-host';
import { loadLazyCode } from '../testing/lazy-code';
import { AboutDialog } from './about-dialog';
import { useModal, type ModalRequest } from '../shell/modal-host';
import { ModalProvider } from './dialogs';

vi.mock('../api/host', () => import('../testing/fake-host'));
loadLazyCode();

// The five dialogs are their own views' work; here each one stands in as a form with Save and Cancel.
vi.mock('../people/artist-dialog', async () => ({ ArtistDialog: (await import('../testing/stand-in-dialog')).standIn('artist') }));
vi.mock('../people/contact-dialog', async () => ({ ContactDialog: (await import('../testing/stand-in-dialog')).standIn('contact') }));
vi.mock('../people/vendor-dialog', async () => ({ VendorDialog: (await import('../testing/stand-in-dialog')).standIn('vendor') }));
vi.mock('../tasks/task-dialog', async () => ({ TaskDialog: (await import('../testing/stand-in-dialog')).standIn('task') }));
vi.mock('../projects/project-dialog', async () => ({ ProjectDialog: (await import('../testing/stand-in-dialog')).standIn('project') }));

function Opener({ requests }: { requests: Record<string, ModalRequest> }) {
  const { openModal } = useModal();
  return (
    <>
      {Object.entries(requests).map(([label, request]) => (
        <button key={label} onClick={() => openModal(request)}>
          {label}
        </button>
      ))}
    </>
  );
}

function renderHost(requests: Record<string, ModalRequest>) {
  render(
    <ModalProvider>
      <Opener requests={requests} />
    </ModalProvider>,
  );
}

const openDialogs = () => screen.queryAllByRole('dialog').map((dialog) => dialog.getAttribute('aria-label'));

afterEach(() => vi.restoreAllMocks());

describe('the modal host', () => {
  test('a save runs the opener refresh once; a cancel runs nothing; both close the dialog', async () => {
    const refresh = vi.fn();
    renderHost({ 'new artist': { type: 'artist', onRefresh: refresh } });
    fireEvent.click(screen.getByText('new artist'));
    fireEvent.click(await screen.findByText('Cancel'));
    expect(openDialogs()).toEqual([]);
    expect(refresh).not.toHaveBeenCalled();

    fireEvent.click(screen.getByText('new artist'));
    fireEvent.click(screen.getByText('Save'));
    expect(openDialogs()).toEqual([]);
    expect(refresh).toHaveBeenCalledTimes(1);
  });

  test('a second request replaces the first, whose refresh never runs', async () => {
    const artistRefresh = vi.fn();
    const taskRefresh = vi.fn();
    renderHost({
      artist: { type: 'artist', onRefresh: artistRefresh },
      task: { type: 'task', onRefresh: taskRefresh },
    });
    fireEvent.click(screen.getByText('artist'));
    await screen.findByRole('dialog', { name: 'artist dialog' });
    fireEvent.click(screen.getByText('task'));
    await screen.findByRole('dialog', { name: 'task dialog' });
    expect(openDialogs()).toEqual(['task dialog']);
    fireEvent.click(screen.getByText('Save'));
    expect(artistRefresh).not.toHaveBeenCalled();
    expect(taskRefresh).toHaveBeenCalledTimes(1);
  });

  test.each([
    ['project', { type: 'project' }, 'new project'],
    ['project', { type: 'project', data: { project: { id: 'p1', name: 'Album' } } }, 'editing Album'],
    ['contact', { type: 'contact', data: { contact: { id: 'c1', name: 'Ana' } } }, 'editing Ana'],
    ['vendor', { type: 'vendor' }, 'new vendor'],
  ] as const)('the %s dialog opens for %j', async (_kind, request, shown) => {
    renderHost({ open: request as unknown as ModalRequest });
    fireEvent.click(screen.getByText('open'));
    expect(await screen.findByText(shown)).toBeTruthy();
    expect(openDialogs()).toHaveLength(1);
  });

  test('outside the provider the hook fails', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(() => render(<Opener requests={{}} />)).toThrow('useModal must be inside ModalProvider');
  });
});

describe('the About dialog', () => {
  test('without a version it says the version could not be read; Schema is v2', () => {
    render(<AboutDialog isOpen onOpenChange={() => {}} />);
    expect(screen.getByText('Error parsing application version')).toBeTruthy();
    expect(screen.getByText('v2')).toBeTruthy();
  });

  test('Escape and Close ask to close it', () => {
    const openChange = vi.fn();
    render(<AboutDialog isOpen onOpenChange={openChange} metadata={{ appVersion: '0.4.4' }} />);
    fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape' });
    fireEvent.click(screen.getByText('Close', { selector: 'button' }));
    expect(openChange.mock.calls).toEqual([[false], [false]]);
  });

  test('a credit link opens its web site and logs it; a failure is logged with the address', async () => {
    host.resetHost();
    host.rejectWith('plugin:shell|open', 'cannot open https://ffmpeg.org: no program handles it');
    const log = vi.spyOn(console, 'log').mockImplementation(() => {});
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    render(<AboutDialog isOpen onOpenChange={() => {}} metadata={{ appVersion: '0.4.4' }} />);
    expect(screen.getByText('Audio processing is powered by FFmpeg.')).toBeTruthy();
    fireEvent.click(screen.getAllByRole('button', { name: 'Website' })[0]!);
    expect(log).toHaveBeenCalledWith('Opening website: https://ffmpeg.org');
    expect(host.callsOf('plugin:shell|open')[0]!.args).toStrictEqual({ path: 'https://ffmpeg.org' });
    await waitFor(() =>
      expect(error).toHaveBeenCalledWith(
        'Failed to open website: https://ffmpeg.org',
        'cannot open https://ffmpeg.org: no program handles it',
      ),
    );
  });
});
