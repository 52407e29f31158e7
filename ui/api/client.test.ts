import { beforeEach, describe, expect, test, vi } from 'vitest';
import * as host from '../testing/fake-host';
import {
  BackupService,
  clearJobs,
  ConfigService,
  DataService,
  deleteJob,
  exportJobsCsv,
  exportJobsJson,
  FfmpegService,
  FileService,
  getAudioServerPort,
  getJobs,
  listen,
  quitApplication,
} from './client';

vi.mock('./host', () => import('../testing/fake-host'));

// The back end's command table, written by its unit tests from the registry
// (read from disk; paths are from ui/, where the tests run).
const fs = (
  globalThis as unknown as {
    process: { getBuiltinModule(id: 'node:fs'): { readFileSync(path: string, encoding: 'utf8'): string } };
  }
).process.getBuiltinModule('node:fs');
const commandTable: Array<{ name: string; keys: string[] }> = JSON.parse(
  fs.readFileSync('../tests/unit/golden/commands.json', 'utf8'),
);

beforeEach(() => host.resetHost());

const config = {
  library_path: '/home/u/Documents/Nubo',
  database_path: '/home/u/Documents/Nubo/.nubo.db',
  ffmpeg_path: null,
  setup_complete: true,
};

const fullArtist = {
  name: 'Ada',
  bio: 'b',
  genres: 'Pop, Rock',
  email: 'a@x.io',
  phone: '+44 1',
  website: 'w',
  instagram: 'i',
  youtube_url: 'y',
  spotify_url: 's',
  apple_music_url: 'm',
  label: 'l',
  country: 'Germany',
  city: 'Berlin',
  active: false,
  notes: 'n',
};

const artistKeys = {
  name: 'Ada',
  bio: 'b',
  genres: 'Pop, Rock',
  email: 'a@x.io',
  phone: '+44 1',
  website: 'w',
  instagram: 'i',
  youtubeUrl: 'y',
  spotifyUrl: 's',
  appleMusicUrl: 'm',
  label: 'l',
  country: 'Germany',
  city: 'Berlin',
};

const metadata = { album: 'A', genre: null, composer: null, publisher: null, label: null, copyright: null };

// Each row: what the caller does, the command it must reach and the exact argument object.
const cases: Array<[string, () => Promise<unknown>, string, Record<string, unknown>]> = [
  ['config load', () => ConfigService.load(), 'load_config', {}],
  ['config save sends the whole record', () => ConfigService.save(config), 'save_config', { config }],
  ['complete setup', () => ConfigService.completeSetup('/lib'), 'complete_setup', { libraryPath: '/lib' }],
  ['ffmpeg check', () => FfmpegService.check(), 'check_ffmpeg', {}],
  ['ffmpeg path', () => FfmpegService.getPath(), 'get_ffmpeg_path', {}],
  ['ffmpeg install', () => FfmpegService.install(), 'install_ffmpeg', {}],
  ['init with an empty key', () => DataService.init('/lib/.nubo.db', ''), 'init_database', { dbPath: '/lib/.nubo.db', encryptionKey: '' }],
  ['init of a library that must exist', () => DataService.init('/lib/.nubo.db', '', true), 'init_database', { dbPath: '/lib/.nubo.db', encryptionKey: '', mustExist: true }],
  ['settings', () => DataService.getSettings(), 'get_app_settings', {}],
  ['set a setting', () => DataService.setSetting('k', 'v'), 'set_app_setting', { key: 'k', value: 'v' }],
  ['artists', () => DataService.getArtists(), 'get_artists', {}],
  ['one artist', () => DataService.getArtist('a1'), 'get_artist', { id: 'a1' }],
  ['create artist renames url fields and never sends active', () => DataService.createArtist(fullArtist), 'create_artist', { ...artistKeys, notes: 'n' }],
  ['create artist with a name only sends the name only', () => DataService.createArtist({ name: 'Solo' }), 'create_artist', { name: 'Solo' }],
  ['update artist adds id and active', () => DataService.updateArtist('a1', fullArtist), 'update_artist', { id: 'a1', ...artistKeys, active: false, notes: 'n' }],
  ['update artist with the active flag alone', () => DataService.updateArtist('a1', { active: true }), 'update_artist', { id: 'a1', active: true }],
  ['delete artist', () => DataService.deleteArtist('a1'), 'delete_artist', { id: 'a1' }],
  ['artist image', () => DataService.saveArtistImage('a1', 'Ada', '/p.png', '/lib'), 'save_artist_image', { artistId: 'a1', artistName: 'Ada', sourcePath: '/p.png', libraryPath: '/lib' }],
  ['projects', () => DataService.getProjects(), 'get_projects', {}],
  ['the first projects', () => DataService.getFirstProjects(5), 'get_projects', {}],
  ['one project', () => DataService.getProject('p1'), 'get_project', { id: 'p1' }],
  [
    'create project',
    () => DataService.createProject({ name: 'P', project_type: 'ep', library_path: '/lib', primary_artist_id: 'a1', notes: 'n' }),
    'create_project',
    { name: 'P', projectType: 'ep', libraryPath: '/lib', primaryArtistId: 'a1', notes: 'n' },
  ],
  ['update project with the status alone', () => DataService.updateProject('p1', { status: 'mixing' }), 'update_project', { id: 'p1', status: 'mixing' }],
  [
    'update project with every field',
    () => DataService.updateProject('p1', { name: 'P', project_type: 'lp', status: 'complete', primary_artist_id: null, notes: '' }),
    'update_project',
    { id: 'p1', name: 'P', projectType: 'lp', status: 'complete', primaryArtistId: null, notes: '' },
  ],
  ['delete project', () => DataService.deleteProject('p1'), 'delete_project', { id: 'p1' }],
  ['tracks', () => DataService.getTracks('p1'), 'get_tracks', { projectId: 'p1' }],
  ['all tracks', () => DataService.getAllTracks(), 'get_all_tracks', {}],
  [
    'create track passes the record unchanged',
    () => DataService.createTrack({ project_id: 'p1', title: 'T', bpm: 120, explicit: false }),
    'create_track',
    { input: { project_id: 'p1', title: 'T', bpm: 120, explicit: false } },
  ],
  ['update track passes the record unchanged', () => DataService.updateTrack({ id: 't1', genre: null }), 'update_track', { input: { id: 't1', genre: null } }],
  ['delete track', () => DataService.deleteTrack('t1'), 'delete_track', { id: 't1' }],
  [
    'reorder numbers tracks from one by position',
    () => DataService.reorderTracks([{ id: 'c', orderIndex: 0 }, { id: 'a', orderIndex: 1 }, { id: 'b', orderIndex: 2 }]),
    'reorder_tracks',
    {
      items: [
        { id: 'c', order_index: 0, track_number: 1 },
        { id: 'a', order_index: 1, track_number: 2 },
        { id: 'b', order_index: 2, track_number: 3 },
      ],
    },
  ],
  ['master file info', () => DataService.getMasterFileInfo('t1'), 'get_master_file_info', { trackId: 't1' }],
  ['releases', () => DataService.getReleases('p1'), 'get_releases', { projectId: 'p1' }],
  ['release detail', () => DataService.getReleaseDetail('r1'), 'get_release_detail', { releaseId: 'r1' }],
  [
    'create release keeps track order and formats',
    () =>
      DataService.createRelease({
        projectId: 'p1',
        name: 'R',
        versionLabel: 'v2',
        notes: null,
        trackIds: ['t2', 't1'],
        formats: [{ format: 'flac', normalize: false }],
      }),
    'create_release',
    { projectId: 'p1', name: 'R', versionLabel: 'v2', notes: null, trackIds: ['t2', 't1'], formats: [{ format: 'flac', normalize: false }] },
  ],
  ['delete release', () => DataService.deleteRelease('r1'), 'delete_release', { id: 'r1' }],
  ['star a release', () => DataService.toggleReleaseStarred('r1', true), 'toggle_release_starred', { id: 'r1', starred: true }],
  ['unstar a release sends false, not absent', () => DataService.toggleReleaseStarred('r1', false), 'toggle_release_starred', { id: 'r1', starred: false }],
  ['build release', () => DataService.buildRelease('r1'), 'build_release', { releaseId: 'r1' }],
  ['contacts', () => DataService.getContacts(), 'get_contacts', {}],
  ['one contact', () => DataService.getContact('c1'), 'get_contact', { id: 'c1' }],
  [
    'create contact',
    () => DataService.createContact({ name: 'C', contact_type: 'company', email: 'e', phone: 'p', address: 'a', notes: 'n' }),
    'create_contact',
    { name: 'C', contactType: 'company', email: 'e', phone: 'p', address: 'a', notes: 'n' },
  ],
  [
    'update contact takes seven positional values',
    () => DataService.updateContact('c1', 'C', 'person', 'e', 'p', 'a', 'n'),
    'update_contact',
    { id: 'c1', name: 'C', contactType: 'person', email: 'e', phone: 'p', address: 'a', notes: 'n' },
  ],
  ['update contact leaves unset positions out', () => DataService.updateContact('c1', 'C'), 'update_contact', { id: 'c1', name: 'C' }],
  ['delete contact', () => DataService.deleteContact('c1'), 'delete_contact', { id: 'c1' }],
  ['vendors', () => DataService.getVendors(), 'get_vendors', {}],
  ['one vendor', () => DataService.getVendor('v1'), 'get_vendor', { id: 'v1' }],
  [
    'create vendor',
    () => DataService.createVendor({ name: 'V', vendor_type: 'other', contact_info: 'ci', services: 'Mixing', notes: 'n', website: 'w' }),
    'create_vendor',
    { name: 'V', vendorType: 'other', contactInfo: 'ci', services: 'Mixing', notes: 'n', website: 'w' },
  ],
  [
    'update vendor takes seven positional values',
    () => DataService.updateVendor('v1', 'V', 'distributor', 'ci', 'PR', 'n', 'w'),
    'update_vendor',
    { id: 'v1', name: 'V', vendorType: 'distributor', contactInfo: 'ci', services: 'PR', notes: 'n', website: 'w' },
  ],
  ['delete vendor', () => DataService.deleteVendor('v1'), 'delete_vendor', { id: 'v1' }],
  ['one task', () => DataService.getTask('k1'), 'get_task', { id: 'k1' }],
  ['tasks without a filter send an empty object', () => DataService.getTasks(), 'get_tasks', {}],
  [
    'tasks filtered by project and vendor',
    () => DataService.getTasks({ project_id: 'p1', vendor_id: 'v1' }),
    'get_tasks',
    { projectId: 'p1', vendorId: 'v1' },
  ],
  ['tasks filtered by an empty artist id keep it as a filter', () => DataService.getTasks({ artist_id: '' }), 'get_tasks', { artistId: '' }],
  [
    'create task drops empty description, due date and links, and sends no status',
    () =>
      DataService.createTask({
        title: 'Mix',
        description: '',
        status: 'review',
        priority: 'high',
        task_type: 'mixing',
        due_date: '',
        project_id: '',
        artist_id: '',
        contact_id: null,
        assigned_to: 'Bo',
      }),
    'create_task',
    { title: 'Mix', priority: 'high', taskType: 'mixing' },
  ],
  [
    'create task with every field',
    () =>
      DataService.createTask({
        title: 'Mix',
        description: 'd',
        priority: 'low',
        task_type: 'other',
        due_date: '2025-01-31',
        project_id: 'p1',
        artist_id: 'a1',
        contact_id: 'c1',
        vendor_id: 'v1',
      }),
    'create_task',
    { title: 'Mix', description: 'd', priority: 'low', taskType: 'other', dueDate: '2025-01-31', projectId: 'p1', artistId: 'a1', contactId: 'c1', vendorId: 'v1' },
  ],
  [
    'update task sends an empty link and an empty due date, which the back end removes',
    () => DataService.updateTask('k1', { title: 'T', status: 'todo', assigned_to: 'Bo', due_date: '', project_id: '', artist_id: 'a1' }),
    'update_task',
    { id: 'k1', title: 'T', status: 'todo', assignedTo: 'Bo', dueDate: '', projectId: '', artistId: 'a1' },
  ],
  [
    'update task with every field',
    () =>
      DataService.updateTask('k1', {
        title: 'T',
        description: 'd',
        status: 'review',
        priority: 'urgent',
        task_type: 'admin',
        assigned_to: 'Bo',
        due_date: '2025-02-01',
        project_id: 'p1',
        artist_id: 'a1',
        contact_id: 'c1',
        vendor_id: 'v1',
      }),
    'update_task',
    {
      id: 'k1',
      title: 'T',
      description: 'd',
      status: 'review',
      priority: 'urgent',
      taskType: 'admin',
      assignedTo: 'Bo',
      dueDate: '2025-02-01',
      projectId: 'p1',
      artistId: 'a1',
      contactId: 'c1',
      vendorId: 'v1',
    },
  ],
  ['delete task', () => DataService.deleteTask('k1'), 'delete_task', { id: 'k1' }],
  ['project files', () => DataService.getProjectFiles('p1'), 'get_project_files', { projectId: 'p1' }],
  [
    'add project file with four arguments is not a cover',
    () => DataService.addProjectFile('p1', '/a.png', 'artwork_cover', null),
    'add_project_file',
    { projectId: 'p1', filePath: '/a.png', fileType: 'artwork_cover', notes: null, setAsCover: false },
  ],
  [
    'add project file as the cover',
    () => DataService.addProjectFile('p1', '/a.png', 'artwork_cover', 'n', true),
    'add_project_file',
    { projectId: 'p1', filePath: '/a.png', fileType: 'artwork_cover', notes: 'n', setAsCover: true },
  ],
  ['set cover', () => DataService.setProjectCover('p1', 'f1'), 'set_project_cover', { projectId: 'p1', fileId: 'f1' }],
  ['remove file takes the file id first', () => DataService.removeProjectFile('f1', 'p1'), 'remove_project_file', { fileId: 'f1', projectId: 'p1' }],
  ['verify files', () => DataService.verifyProjectFiles('p1'), 'verify_project_files', { projectId: 'p1' }],
  ['metadata', () => DataService.getProjectMetadata('p1'), 'get_project_metadata', { projectId: 'p1' }],
  ['metadata year 2024 becomes a number', () => DataService.setProjectMetadata('p1', { ...metadata, year: '2024' }), 'set_project_metadata', { projectId: 'p1', metadata: { ...metadata, year: 2024 } }],
  ['metadata empty year becomes null', () => DataService.setProjectMetadata('p1', { ...metadata, year: '' }), 'set_project_metadata', { projectId: 'p1', metadata: { ...metadata, year: null } }],
  ['metadata year with trailing text keeps its leading number', () => DataService.setProjectMetadata('p1', { ...metadata, year: '1999 (remaster)' }), 'set_project_metadata', { projectId: 'p1', metadata: { ...metadata, year: 1999 } }],
  ['metadata year that is not a number becomes null', () => DataService.setProjectMetadata('p1', { ...metadata, year: 'nineteen' }), 'set_project_metadata', { projectId: 'p1', metadata: { ...metadata, year: null } }],
  ['open a file', () => FileService.openFile('/lib/p'), 'open_file', { filePath: '/lib/p' }],
  ['backup info', () => BackupService.getInfo(), 'get_backup_info', {}],
  ['backup now', () => BackupService.trigger(), 'trigger_backup', {}],
  ['restore', () => BackupService.restore(), 'restore_from_backup', {}],
  ['jobs', () => getJobs(), 'get_jobs', {}],
  ['delete a job', () => deleteJob('j1'), 'delete_job', { id: 'j1' }],
  ['clear jobs', () => clearJobs(), 'clear_jobs', {}],
  ['export jobs as JSON', () => exportJobsJson('/x.json'), 'export_jobs_json', { path: '/x.json' }],
  ['export jobs as CSV', () => exportJobsCsv('/x.csv'), 'export_jobs_csv', { path: '/x.csv' }],
  ['audio server port', () => getAudioServerPort(), 'get_audio_server_port', {}],
  ['quit', () => quitApplication(), 'quit_application', {}],
];

describe('each method reaches one command with its exact argument object', () => {
  test.each(cases)('%s', async (_description, call, cmd, args) => {
    host.answerWith(cmd, () => null);
    await call();
    expect(host.calls).toHaveLength(1);
    expect(host.calls[0]!.cmd).toBe(cmd);
    // Strict: a key present with an undefined value is a key the back end would see as sent.
    expect(host.calls[0]!.args).toStrictEqual(args);
  });
});

describe("each method's command and keys are in the back end's table", () => {
  test.each(cases)('%s', async (_description, call, cmd) => {
    host.answerWith(cmd, () => null);
    await call();
    const sent = host.calls[0]!;
    const row = commandTable.find((command) => command.name === sent.cmd);
    expect(row, `${sent.cmd} is not a command`).toBeDefined();
    for (const key of Object.keys(sent.args)) expect(row!.keys, `${sent.cmd} reads no ${key}`).toContain(key);
  });

  test('the table is the whole one', () => {
    expect(commandTable).toHaveLength(72);
  });
});

describe('replies and failures pass through unchanged', () => {
  test('the reply value is handed back as it came', async () => {
    const reply = [{ key: 'color_schemes', value: '[]', modified_date: 'x' }];
    host.answer('get_app_settings', reply);
    await expect(DataService.getSettings()).resolves.toBe(reply);
  });

  test.each([
    ['a command error', 'get_project', () => DataService.getProject('x'), 'Query returned no rows'],
    [
      'an argument error',
      'create_contact',
      () => DataService.createContact({ name: 'C', contact_type: '' }),
      'invalid args `contactType` for command `create_contact`: command create_contact missing required key contactType',
    ],
    ['an unknown command', 'get_task', () => DataService.getTask('k1'), 'Command get_task not found'],
  ])('%s rejects with the host text', async (_description, cmd, call, text) => {
    host.rejectWith(cmd, text);
    await expect(call()).rejects.toBe(text);
  });

  test('calls in flight do not wait for each other', async () => {
    const projects = host.hold('get_projects');
    host.answer('get_tasks', []);
    const slow = DataService.getProjects();
    await expect(DataService.getTasks()).resolves.toEqual([]);
    projects[0]!.resolve([]);
    await expect(slow).resolves.toEqual([]);
  });
});

test('listen subscribes to a named event and the result ends the subscription', () => {
  const seen: string[] = [];
  const stop = listen('backup:status', (status) => seen.push(status));
  host.emit('backup:status', 'running');
  stop();
  host.emit('backup:status', 'done');
  expect(seen).toEqual(['running']);
});
