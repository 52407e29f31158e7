import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import type { ExportSummary } from '../api/types';
import * as host from '../testing/fake-host';
import { loadLazyCode } from '../testing/lazy-code';
import { ProjectWorkspace } from './project-workspace';
import { ProjectsView } from './projects-view';
import { makeFile, makeProject, makeRelease, makeTrack, noMetadata, renderInApp } from '../testing/test-fixtures';

vi.mock('../api/host', () => import('../testing/fake-host'));
loadLazyCode();
vi.mock('./project-dialog', async (original) => ({
  ...(await original<typeof import('./project-dialog')>()),
  ProjectDialog: (await import('../testing/stand-in-dialog')).standIn('project'),
}));

// The jobs store is filled by export events once builds run; here a test sets its running jobs.
const jobs = vi.hoisted(() => ({ active: new Map<string, ExportSummary>() }));
vi.mock('../jobs/jobs-provider', async (original) => {
  const real = await original<typeof import('../jobs/jobs-provider')>();
  return {
    ...real,
    useJobs: () => ({ ...real.useJobs(), activeJobs: jobs.active }),
  };
});

const project = makeProject();
let consoleError: ReturnType<typeof vi.spyOn>;

function answerAll(overrides: Record<string, unknown> = {}) {
  const replies: Record<string, unknown> = {
    get_project: project,
    get_releases: [],
    get_tracks: [],
    get_project_files: [],
    get_project_metadata: noMetadata,
    verify_project_files: [],
    ...overrides,
  };
  for (const [cmd, value] of Object.entries(replies)) host.answer(cmd, value);
}

const show = () => renderInApp(<ProjectWorkspace data={project} />);
const releaseRow = (name: string) => screen.getByText(name).closest('[data-release-id]') as HTMLElement;

beforeEach(() => {
  host.resetHost();
  jobs.active = new Map();
  consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe('building the workspace', { timeout: 20_000 }, () => {
  test('starts the six loads with their exact arguments', async () => {
    answerAll();
    show();
    await screen.findByText('No releases yet.');
    // The jobs store around the workspace loads its own list; the workspace's loads are the rest.
    const workspaceCalls = host.calls.filter(({ cmd }) => cmd !== 'get_jobs');
    expect(
      workspaceCalls.map(({ cmd, args }) => ({ cmd, args })).sort((a, b) => a.cmd.localeCompare(b.cmd)),
    ).toStrictEqual([
      { cmd: 'get_project', args: { id: 'p1' } },
      { cmd: 'get_project_files', args: { projectId: 'p1' } },
      { cmd: 'get_project_metadata', args: { projectId: 'p1' } },
      { cmd: 'get_releases', args: { projectId: 'p1' } },
      { cmd: 'get_tracks', args: { projectId: 'p1' } },
      { cmd: 'verify_project_files', args: { projectId: 'p1' } },
    ]);
  });

  test('each empty state shows only once its own load has ended, also after a failure', async () => {
    answerAll();
    const releases = host.hold('get_releases');
    const files = host.hold('get_project_files');
    const tracks = host.hold('get_tracks');
    show();
    await waitFor(() => expect(releases).toHaveLength(1));
    expect(screen.getAllByText('Loading…')).toHaveLength(2); // tracks and releases; artwork shows nothing
    for (const text of ['No artwork yet.', 'No tracks yet.', 'No releases yet.']) expect(screen.queryByText(text)).toBeNull();

    await act(async () => files[0]!.resolve([makeFile('a', { file_type: 'document' })]));
    expect(screen.getByText('No artwork yet.')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Add cover art' })).toBeTruthy();

    await act(async () => tracks[0]!.reject('Database not initialized'));
    expect(screen.getByText('No tracks yet.')).toBeTruthy();
    expect(consoleError).toHaveBeenCalledWith('Failed to load tracks:', 'Database not initialized');

    await act(async () => releases[0]!.resolve([]));
    expect(screen.getByText('No releases yet.')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Create the first release' })).toBeTruthy();
    expect(screen.queryByText('Loading…')).toBeNull();
  });

  test('the reply of get_project replaces the tab record; a failed read keeps the tab record', async () => {
    answerAll({ get_project: makeProject({ name: 'Blue Lights (renamed)', type: 'odd_kind', notes: 'line one\nline two' }) });
    const first = show();
    expect(await screen.findByRole('heading', { name: 'Blue Lights (renamed)' })).toBeTruthy();
    expect(screen.getAllByText('odd_kind')).toHaveLength(2);
    expect(screen.getByText(/line one/).textContent).toBe('line one\nline two');

    first.unmount();
    answerAll();
    host.rejectWith('get_project', 'database is locked');
    show();
    await screen.findByText('No releases yet.');
    expect(screen.getByRole('heading', { name: 'Blue Lights' })).toBeTruthy();
    expect(screen.getAllByText('EP')).toHaveLength(2);
  });

  test.each([
    [1, '⚠ 1 file missing from disk'],
    [2, '⚠ 2 files missing from disk'],
  ])('%i missing file(s) give the heading "%s" and one line each', async (count, heading) => {
    const missing = Array.from({ length: count }, (_, at) => ({
      file_id: `m${at}`,
      filename: `take-${at}.wav`,
      file_path: `/gone/take-${at}.wav`,
      file_type: 'audio_master',
    }));
    answerAll({ verify_project_files: missing });
    show();
    const warning = await screen.findByText(heading);
    const lines = within(warning.parentElement!).getAllByRole('listitem').map((line) => line.textContent);
    expect(lines).toEqual(missing.map((file) => `${file.filename} (audio_master)`));
  });

  test.each([
    ['opens the project folder', '/music/Nubo/projects/blue-lights', [{ filePath: '/music/Nubo/projects/blue-lights' }]],
    ['sends nothing without a folder', '', []],
  ])('Open Folder %s', async (_description, folder, sent) => {
    answerAll({ get_project: makeProject({ folder_path: folder }) });
    host.answer('open_file', null);
    show();
    await screen.findByText('No releases yet.');
    await waitFor(() => expect(host.callsOf('get_project')).toHaveLength(1));
    fireEvent.click(screen.getByRole('button', { name: 'Open Folder' }));
    expect(host.callsOf('open_file').map((call) => call.args)).toStrictEqual(sent);
  });

  test('a folder that cannot be opened says why', async () => {
    answerAll();
    host.rejectWith('open_file', 'cannot open /music/Nubo/projects/blue-lights: No such file or directory');
    show();
    await screen.findByText('No releases yet.');
    fireEvent.click(screen.getByRole('button', { name: 'Open Folder' }));
    expect(
      await screen.findByText(
        'Could not open the project folder: cannot open /music/Nubo/projects/blue-lights: No such file or directory',
      ),
    ).toBeTruthy();
  });
});

test('Edit opens the project dialog on the held record; after a save the project is read again and shown', { timeout: 20_000 }, async () => {
  const user = userEvent.setup();
  answerAll();
  host.answer('update_project', null);
  const names = ['Blue Lights', 'Blue Lights (Remastered)'];
  host.answerWith('get_project', () => makeProject({ name: names.shift() ?? 'unexpected', status: 'mixing' }));
  show();
  await user.click(await screen.findByTitle('Click to change status'));
  await user.click(screen.getByRole('combobox'));
  await user.click(await screen.findByRole('option', { name: 'Complete' }));
  await user.click(screen.getByRole('button', { name: 'Edit' }));
  expect((await screen.findByRole('dialog', { name: 'project dialog' })).textContent).toContain('editing Blue Lights');
  await user.click(screen.getByRole('button', { name: 'Save' }));
  expect(await screen.findByRole('heading', { name: 'Blue Lights (Remastered)' })).toBeTruthy();
  expect(host.callsOf('get_project')).toHaveLength(2);
});

describe('the status control', { timeout: 20_000 }, () => {
  test('choosing a status sends it and shows it; choosing the same one sends an empty status that is refused', async () => {
    const user = userEvent.setup();
    answerAll();
    host.answerWith('update_project', (args) => (args.status === '' ? Promise.reject('Invalid status') : null));
    show();
    await user.click(await screen.findByTitle('Click to change status'));
    await user.click(screen.getByRole('combobox'));
    await user.click(await screen.findByRole('option', { name: 'Mastering' }));
    expect((await screen.findByTitle('Click to change status')).textContent).toBe('Mastering');

    await user.click(screen.getByTitle('Click to change status'));
    await user.click(screen.getByRole('combobox'));
    await user.click(await screen.findByRole('option', { name: 'Mastering' }));
    expect((await screen.findByTitle('Click to change status')).textContent).toBe('Mastering');
    expect(host.callsOf('update_project').map((call) => call.args)).toStrictEqual([
      { id: 'p1', status: 'mastering' },
      { id: 'p1', status: '' },
    ]);
    expect(consoleError).toHaveBeenCalledWith('Failed to update status:', 'Invalid status');
  });

  // The projects list and the workspace in turn, as two tabs show them.
  function ListThenWorkspace() {
    const [workspace, setWorkspace] = useState(false);
    return (
      <>
        <button onClick={() => setWorkspace(!workspace)}>Switch</button>
        {workspace ? <ProjectWorkspace data={project} /> : <ProjectsView />}
      </>
    );
  }

  test('a changed status makes the kept projects list read again on its next visit; a refused one does not', async () => {
    const user = userEvent.setup();
    answerAll({ get_projects: [project] });
    host.answerWith('update_project', (args) => (args.status === '' ? Promise.reject('Invalid status') : null));
    renderInApp(<ListThenWorkspace />);
    const statusInList = async () => within(await screen.findByRole('table')).getByText(/^(Mixing|Complete)$/).textContent;
    expect(await statusInList()).toBe('Mixing');
    const visitWorkspaceAndChoose = async (status: string) => {
      await user.click(screen.getByRole('button', { name: 'Switch' }));
      await user.click(await screen.findByTitle('Click to change status'));
      await user.click(screen.getByRole('combobox'));
      await user.click(await screen.findByRole('option', { name: status }));
      await waitFor(() => expect(host.callsOf('update_project').length).toBeGreaterThan(0));
      await user.click(screen.getByRole('button', { name: 'Switch' }));
    };

    host.answer('get_projects', [{ ...project, status: 'complete' }]);
    await visitWorkspaceAndChoose('Complete');
    await waitFor(async () => expect(await statusInList()).toBe('Complete'));
    expect(host.callsOf('get_projects')).toHaveLength(2);

    // The workspace reads the project as mixing; choosing that again is refused.
    host.answer('get_projects', [project]);
    await visitWorkspaceAndChoose('Mixing');
    await waitFor(() => expect(host.callsOf('update_project')).toHaveLength(2));
    expect(await statusInList()).toBe('Complete');
    expect(host.callsOf('get_projects')).toHaveLength(2);
  });
});

describe('artwork', { timeout: 20_000 }, () => {
  const cover = makeFile('f1', { is_cover: true, filename: 'front.png' });
  const back = makeFile('f2', { filename: 'back.png' });

  test('Add Image opens the image dialog, adds the file as artwork and loads the artwork again', async () => {
    answerAll();
    host.answer('plugin:dialog|open', '/home/u/Pictures/front.png');
    host.answer('add_project_file', makeFile('f1'));
    show();
    fireEvent.click(await screen.findByRole('button', { name: 'Add cover art' }));
    await waitFor(() => expect(host.callsOf('get_project_files')).toHaveLength(2));
    expect(host.callsOf('plugin:dialog|open')[0]!.args).toStrictEqual({
      options: { multiple: false, filters: [{ name: 'Images', extensions: ['jpg', 'jpeg', 'png', 'gif', 'webp', 'tiff'] }] },
    });
    expect(host.callsOf('add_project_file')[0]!.args).toStrictEqual({
      projectId: 'p1',
      filePath: '/home/u/Pictures/front.png',
      fileType: 'artwork_cover',
      setAsCover: false,
    });
  });

  test('a cancelled dialog adds nothing', async () => {
    answerAll();
    host.answer('plugin:dialog|open', null);
    show();
    fireEvent.click(await screen.findByRole('button', { name: 'Add Image' }));
    await waitFor(() => expect(host.callsOf('plugin:dialog|open')).toHaveLength(1));
    expect(host.callsOf('add_project_file')).toHaveLength(0);
  });

  test('tiles show the image through the asset scheme and the cover band on the cover only', async () => {
    answerAll({ get_project_files: [cover, back, makeFile('d', { file_type: 'document' })] });
    show();
    const front = await screen.findByAltText('front.png');
    expect(front.getAttribute('src')).toBe(`asset://localhost/${encodeURIComponent(cover.file_path)}`);
    expect(screen.queryByAltText('d.png')).toBeNull();
    const tiles = [...document.querySelectorAll('[data-artwork-id]')] as HTMLElement[];
    expect(tiles.map((tile) => within(tile).queryByText('Cover') !== null)).toEqual([true, false]);
    expect(tiles.map((tile) => within(tile).queryByRole('button', { name: 'Set cover' }) !== null)).toEqual([false, true]);
  });

  test('Set cover moves the cover without a reload; Remove drops the tile and makes no other tile the cover', async () => {
    answerAll({ get_project_files: [cover, back] });
    host.answer('set_project_cover', null);
    host.answer('remove_project_file', null);
    show();
    await screen.findByAltText('back.png');
    const tile = (id: string) => document.querySelector(`[data-artwork-id=${id}]`) as HTMLElement;

    fireEvent.click(within(tile('f2')).getByRole('button', { name: 'Set cover' }));
    await waitFor(() => expect(within(tile('f2')).queryByText('Cover')).not.toBeNull());
    expect(within(tile('f1')).queryByText('Cover')).toBeNull();
    expect(host.callsOf('set_project_cover')[0]!.args).toStrictEqual({ projectId: 'p1', fileId: 'f2' });

    fireEvent.click(within(tile('f2')).getByRole('button', { name: 'Remove' }));
    await waitFor(() => expect(tile('f2')).toBeNull());
    expect(host.callsOf('remove_project_file')[0]!.args).toStrictEqual({ fileId: 'f2', projectId: 'p1' });
    expect(within(tile('f1')).queryByText('Cover')).toBeNull();
    expect(host.callsOf('get_project_files')).toHaveLength(1);
  });

  test('the lightbox opens at the previewed image and its Set as cover closes it', async () => {
    answerAll({ get_project_files: [cover, back] });
    host.answer('set_project_cover', null);
    show();
    await screen.findByAltText('back.png');
    const backTile = document.querySelector('[data-artwork-id=f2]') as HTMLElement;
    fireEvent.click(within(backTile).getByRole('button', { name: 'Preview' }));
    const lightbox = screen.getByRole('dialog', { name: 'back.png' });
    expect(within(lightbox).getByText('2 / 2')).toBeTruthy();
    fireEvent.click(within(lightbox).getByRole('button', { name: 'Set as cover' }));
    expect(screen.queryByRole('dialog', { name: 'back.png' })).toBeNull();
    await waitFor(() => expect(within(backTile).queryByText('Cover')).not.toBeNull());
  });
});

describe('releases', { timeout: 20_000 }, () => {
  const releases = [
    makeRelease('r1', { name: 'Alpha', starred: true }),
    makeRelease('r2', { name: 'Beta' }),
    makeRelease('r3', { name: 'Gamma', starred: true }),
    makeRelease('r4', { name: 'Delta' }),
  ];
  const names = () => [...document.querySelectorAll('[data-release-id]')].map((row) => row.textContent?.match(/^[A-Z][a-z]+/)?.[0]);

  test('a star moves the release at once behind the starred ones; an unstar puts it first among the others', async () => {
    answerAll({ get_releases: releases });
    host.answer('toggle_release_starred', null);
    show();
    await screen.findByText('Delta');
    fireEvent.click(within(releaseRow('Delta')).getByTitle('Add to favourites'));
    expect(names()).toEqual(['Alpha', 'Gamma', 'Delta', 'Beta']);
    fireEvent.click(within(releaseRow('Alpha')).getByTitle('Remove from favourites'));
    expect(names()).toEqual(['Gamma', 'Delta', 'Alpha', 'Beta']);
    expect(host.callsOf('toggle_release_starred').map((call) => call.args)).toStrictEqual([
      { id: 'r4', starred: true },
      { id: 'r1', starred: false },
    ]);
    expect(host.callsOf('get_releases')).toHaveLength(1);
  });

  test('a failed star toggle logs it and loads the releases again', async () => {
    answerAll({ get_releases: releases });
    host.rejectWith('toggle_release_starred', 'Query returned no rows');
    show();
    await screen.findByText('Beta');
    fireEvent.click(within(releaseRow('Beta')).getByTitle('Add to favourites'));
    await waitFor(() => expect(host.callsOf('get_releases')).toHaveLength(2));
    expect(consoleError).toHaveBeenCalledWith('Failed to toggle star:', 'Query returned no rows');
    await waitFor(() => expect(names()).toEqual(['Alpha', 'Beta', 'Gamma', 'Delta']));
  });

  test('Build is disabled and reads "Building…" while a job of that release runs; another release can build', async () => {
    jobs.active = new Map([
      ['job-1', { job_id: 'job-1', release_id: 'r2', status: 'running', tracks_done: 0, tracks_total: 2, errors: [] }],
    ]);
    answerAll({ get_releases: releases });
    host.answer('build_release', { job_id: 'job-2' });
    show();
    await screen.findByText('Beta');
    const busy = within(releaseRow('Beta')).getByRole('button', { name: 'Building…' }) as HTMLButtonElement;
    expect(busy.disabled).toBe(true);
    const build = within(releaseRow('Gamma')).getByRole('button', { name: 'Build' }) as HTMLButtonElement;
    expect(build.disabled).toBe(false);
    fireEvent.click(build);
    expect(host.callsOf('build_release').map((call) => call.args)).toStrictEqual([{ releaseId: 'r3' }]);
    expect(host.callsOf('get_release_detail')).toHaveLength(0);
  });

  test('a failed build start is said under the release whose Build was pressed, until dismissed', async () => {
    answerAll({ get_releases: releases });
    host.rejectWith('build_release', 'ffmpeg is not configured. Please install or set the path in Settings.');
    show();
    fireEvent.click(within(await waitFor(() => releaseRow('Beta'))).getByRole('button', { name: 'Build' }));
    const text = 'The build did not start: ffmpeg is not configured. Please install or set the path in Settings.';
    const shown = await within(releaseRow('Beta')).findByText(text);
    expect(screen.getAllByRole('alert')).toEqual([shown.closest('[role="alert"]')]);
    expect(consoleError).toHaveBeenCalledWith(
      'Build failed to start:',
      'ffmpeg is not configured. Please install or set the path in Settings.',
    );
    expect(host.callsOf('get_release_detail')).toHaveLength(0);

    // Another release's failed build moves the warning to that release.
    fireEvent.click(within(releaseRow('Gamma')).getByRole('button', { name: 'Build' }));
    await within(releaseRow('Gamma')).findByText(text);
    expect(within(releaseRow('Beta')).queryByText(text)).toBeNull();
    fireEvent.click(within(releaseRow('Gamma')).getByRole('button', { name: 'Dismiss' }));
    expect(screen.queryByText(/The build did not start/)).toBeNull();
  });

  test('expanding shows the detail once loaded; one release at a time; the detail is read once', async () => {
    answerAll({ get_releases: releases });
    host.answerWith('get_release_detail', ({ releaseId }) => ({
      release: makeRelease(String(releaseId), { notes: 'For the radio' }),
      tracks: [
        { id: 'rt1', release_id: releaseId, track_id: 't9', track_order: 0, track_title: 'Opening', track_number: 1 },
        { id: 'rt2', release_id: releaseId, track_id: 't7', track_order: 1, track_title: null, track_number: 2 },
      ],
      formats: [
        { id: 'f1', release_id: releaseId, format: 'mp3', bitrate: 320, bit_depth: null, sample_rate: null, normalize: false, lufs_target: null },
        { id: 'f2', release_id: releaseId, format: 'wav', bitrate: null, bit_depth: 24, sample_rate: 44100, normalize: true, lufs_target: -14 },
      ],
    }));
    show();
    fireEvent.click(await screen.findByText('Alpha'));
    const alpha = releaseRow('Alpha');
    expect(await within(alpha).findByText('Opening')).toBeTruthy();
    expect(within(alpha).getAllByRole('listitem').map((line) => line.textContent)).toEqual([
      '1.Opening',
      '2.t7',
      'MP3 320kbps',
      'WAV 24-bit 44.1kHzNormalize -14 LUFS',
    ]);
    expect(within(alpha).getByText('For the radio')).toBeTruthy();

    fireEvent.click(screen.getByText('Beta'));
    await within(releaseRow('Beta')).findByText('Opening');
    expect(within(releaseRow('Alpha')).queryByText('Opening')).toBeNull();
    fireEvent.click(screen.getByText('Alpha'));
    fireEvent.click(screen.getByText('Alpha'));
    fireEvent.click(screen.getByText('Alpha'));
    expect(host.callsOf('get_release_detail').map((call) => call.args)).toStrictEqual([
      { releaseId: 'r1' },
      { releaseId: 'r2' },
    ]);
  });

  test('a failed detail keeps "Loading…" and the next expansion asks again', async () => {
    answerAll({ get_releases: releases });
    host.rejectWith('get_release_detail', 'Query returned no rows');
    show();
    fireEvent.click(await screen.findByText('Alpha'));
    await waitFor(() => expect(consoleError).toHaveBeenCalledWith('Failed to load release detail:', 'Query returned no rows'));
    expect(within(releaseRow('Alpha')).getByText('Loading…')).toBeTruthy();
    fireEvent.click(screen.getByText('Alpha'));
    fireEvent.click(screen.getByText('Alpha'));
    expect(host.callsOf('get_release_detail')).toHaveLength(2);
  });

  test('delete asks first; Cancel sends nothing, Delete sends it and loads the releases again', async () => {
    const user = userEvent.setup();
    answerAll({ get_releases: releases });
    host.answer('delete_release', null);
    show();
    await screen.findByText('Gamma');
    await user.click(within(releaseRow('Gamma')).getByTitle('Delete release'));
    const confirm = screen.getByRole('alertdialog', { name: 'Delete Release' });
    expect(within(confirm).getByText(
      'Are you sure? This will permanently delete the release and all its format settings. This cannot be undone.',
    )).toBeTruthy();
    expect(document.activeElement?.textContent).toBe('Cancel');
    await user.click(within(confirm).getByRole('button', { name: 'Cancel' }));
    expect(host.callsOf('delete_release')).toHaveLength(0);

    await user.click(within(releaseRow('Gamma')).getByTitle('Delete release'));
    await user.click(screen.getByRole('button', { name: 'Delete' }));
    await waitFor(() => expect(host.callsOf('get_releases')).toHaveLength(2));
    expect(host.callsOf('delete_release').map((call) => call.args)).toStrictEqual([{ id: 'r3' }]);
  });

  test('New Release opens the release wizard', async () => {
    answerAll();
    show();
    fireEvent.click(await screen.findByRole('button', { name: 'Create the first release' }));
    expect(await screen.findByRole('dialog', { name: 'New Release' })).toBeTruthy();
  });
});

describe('metadata defaults reach the track dialog', { timeout: 20_000 }, () => {
  test('the loaded defaults fill a new track; a saved dialog replaces them without a reload', async () => {
    const user = userEvent.setup();
    answerAll({
      get_tracks: [makeTrack('t1'), makeTrack('t2')],
      get_project_metadata: { ...noMetadata, album: 'Stored Album', year: 2021 },
    });
    host.answer('set_project_metadata', null);
    show();
    await screen.findByText('Track t2');
    await user.click(screen.getByRole('button', { name: 'Add Track' }));
    let dialog = screen.getByRole('dialog', { name: 'Add Track' });
    expect((within(dialog).getByLabelText('Album') as HTMLInputElement).value).toBe('Stored Album');
    expect((within(dialog).getByLabelText('Year') as HTMLInputElement).value).toBe('2021');
    expect((within(dialog).getByLabelText('Track #') as HTMLInputElement).value).toBe('3');
    await user.click(within(dialog).getByRole('button', { name: 'Cancel' }));

    await user.click(screen.getByRole('button', { name: 'Metadata' }));
    const metadata = await screen.findByRole('dialog', { name: 'Project Metadata Defaults' });
    const album = await within(metadata).findByLabelText('Album');
    await user.clear(album);
    await user.type(album, 'Night Drive');
    await user.click(within(metadata).getByRole('button', { name: 'Save Defaults' }));
    await waitFor(() => expect(screen.queryByRole('dialog', { name: 'Project Metadata Defaults' })).toBeNull());

    await user.click(screen.getByRole('button', { name: 'Add Track' }));
    dialog = screen.getByRole('dialog', { name: 'Add Track' });
    expect((within(dialog).getByLabelText('Album') as HTMLInputElement).value).toBe('Night Drive');
    expect(host.callsOf('get_project_metadata')).toHaveLength(2);
  });
});
