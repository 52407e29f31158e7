// The page's way to the back end: one method per command, each building the
// command's argument object. The client keeps no state and catches nothing.

import { invoke, invokeFirst, listen as listenToHost } from './host';
import type {
  AppConfig,
  AppSetting,
  Artist,
  ArtistInput,
  BackupInfo,
  BuildReleaseResult,
  Contact,
  ContactInput,
  CreateTrackInput,
  ExportProgress,
  ExportSummary,
  InitDatabaseResult,
  InstallFfmpegResult,
  InstallProgress,
  Job,
  MasterFileInfo,
  MissingFile,
  Project,
  ProjectFile,
  ProjectInput,
  ProjectMetadata,
  ProjectMetadataInput,
  Release,
  ReleaseDetail,
  ReleaseInput,
  ReorderEntry,
  Task,
  TaskFilter,
  TaskInput,
  Track,
  UpdateTrackInput,
  Vendor,
  VendorInput,
} from './types';

type Args = Record<string, unknown>;

// An absent value leaves its key out, so the back end receives no value at all.
function args(values: Args): Args {
  const object: Args = {};
  for (const [key, value] of Object.entries(values)) {
    if (value !== undefined) object[key] = value;
  }
  return object;
}

// Empty text (or any other false-like value) becomes absent.
function emptyToAbsent<T>(value: T): T | undefined {
  return value ? value : undefined;
}

// The whole decimal number the text begins with; null for empty or non-numeric text.
export function yearNumber(year: string | null | undefined): number | null {
  const match = /^\s*[-+]?\d+/.exec(year ?? '');
  return match ? Number.parseInt(match[0], 10) : null;
}

function artistArgs(artist: ArtistInput, withActive: boolean): Args {
  return {
    name: artist.name,
    bio: artist.bio,
    genres: artist.genres,
    email: artist.email,
    phone: artist.phone,
    website: artist.website,
    instagram: artist.instagram,
    youtubeUrl: artist.youtube_url,
    spotifyUrl: artist.spotify_url,
    appleMusicUrl: artist.apple_music_url,
    label: artist.label,
    country: artist.country,
    city: artist.city,
    ...(withActive ? { active: artist.active } : {}),
    notes: artist.notes,
  };
}

export const ConfigService = {
  load: () => invoke<AppConfig>('load_config', args({})),
  save: (config: AppConfig) => invoke<null>('save_config', args({ config })),
  completeSetup: (libraryPath: string) => invoke<null>('complete_setup', args({ libraryPath })),
};

export const FfmpegService = {
  check: () => invoke<boolean>('check_ffmpeg', args({})),
  getPath: () => invoke<string>('get_ffmpeg_path', args({})),
  install: () => invoke<InstallFfmpegResult>('install_ffmpeg', args({})),
};

export const DataService = {
  // With mustExist, a library file that is gone answers `missing` instead of being made anew.
  init: (dbPath: string, encryptionKey: string, mustExist?: boolean) =>
    invoke<InitDatabaseResult>('init_database', args({ dbPath, encryptionKey, mustExist })),
  getSettings: () => invoke<AppSetting[]>('get_app_settings', args({})),
  setSetting: (key: string, value: string) => invoke<null>('set_app_setting', args({ key, value })),

  getArtists: () => invoke<Artist[]>('get_artists', args({})),
  getArtist: (id: string) => invoke<Artist>('get_artist', args({ id })),
  createArtist: (artist: ArtistInput) => invoke<Artist>('create_artist', args(artistArgs(artist, false))),
  updateArtist: (id: string, fields: ArtistInput) =>
    invoke<null>('update_artist', args({ id, ...artistArgs(fields, true) })),
  deleteArtist: (id: string) => invoke<null>('delete_artist', args({ id })),
  saveArtistImage: (artistId: string, artistName: string, sourcePath: string, libraryPath: string) =>
    invoke<string>('save_artist_image', args({ artistId, artistName, sourcePath, libraryPath })),

  getProjects: () => invoke<Project[]>('get_projects', args({})),
  // The first `count` of the same list, the rest left unread.
  getFirstProjects: (count: number) => invokeFirst<Project>('get_projects', args({}), count),
  getProject: (id: string) => invoke<Project>('get_project', args({ id })),
  createProject: (project: ProjectInput) =>
    invoke<Project>(
      'create_project',
      args({
        name: project.name,
        projectType: project.project_type,
        libraryPath: project.library_path,
        primaryArtistId: project.primary_artist_id,
        notes: project.notes,
      }),
    ),
  updateProject: (id: string, fields: ProjectInput) =>
    invoke<null>(
      'update_project',
      args({
        id,
        name: fields.name,
        projectType: fields.project_type,
        status: fields.status,
        primaryArtistId: fields.primary_artist_id,
        notes: fields.notes,
      }),
    ),
  deleteProject: (id: string) => invoke<null>('delete_project', args({ id })),

  getTracks: (projectId: string) => invoke<Track[]>('get_tracks', args({ projectId })),
  getAllTracks: () => invoke<Track[]>('get_all_tracks', args({})),
  createTrack: (input: CreateTrackInput) => invoke<Track>('create_track', args({ input })),
  updateTrack: (input: UpdateTrackInput) => invoke<null>('update_track', args({ input })),
  deleteTrack: (id: string) => invoke<null>('delete_track', args({ id })),
  // Numbers follow position, so a reorder always renumbers the tracks.
  reorderTracks: (entries: ReorderEntry[]) =>
    invoke<null>(
      'reorder_tracks',
      args({
        items: entries.map((entry) => ({
          id: entry.id,
          order_index: entry.orderIndex,
          track_number: entry.orderIndex + 1,
        })),
      }),
    ),
  getMasterFileInfo: (trackId: string) => invoke<MasterFileInfo | null>('get_master_file_info', args({ trackId })),

  getReleases: (projectId: string) => invoke<Release[]>('get_releases', args({ projectId })),
  getReleaseDetail: (releaseId: string) => invoke<ReleaseDetail>('get_release_detail', args({ releaseId })),
  createRelease: (release: ReleaseInput) =>
    invoke<Release>(
      'create_release',
      args({
        projectId: release.projectId,
        name: release.name,
        versionLabel: release.versionLabel,
        notes: release.notes,
        trackIds: release.trackIds,
        formats: release.formats,
      }),
    ),
  deleteRelease: (id: string) => invoke<null>('delete_release', args({ id })),
  toggleReleaseStarred: (id: string, starred: boolean) =>
    invoke<null>('toggle_release_starred', args({ id, starred })),
  buildRelease: (releaseId: string) => invoke<BuildReleaseResult>('build_release', args({ releaseId })),

  getContacts: () => invoke<Contact[]>('get_contacts', args({})),
  getContact: (id: string) => invoke<Contact>('get_contact', args({ id })),
  createContact: (contact: ContactInput) =>
    invoke<Contact>(
      'create_contact',
      args({
        name: contact.name,
        contactType: contact.contact_type,
        email: contact.email,
        phone: contact.phone,
        address: contact.address,
        notes: contact.notes,
      }),
    ),
  updateContact: (
    id: string,
    name?: string | null,
    contactType?: string | null,
    email?: string | null,
    phone?: string | null,
    address?: string | null,
    notes?: string | null,
  ) => invoke<null>('update_contact', args({ id, name, contactType, email, phone, address, notes })),
  deleteContact: (id: string) => invoke<null>('delete_contact', args({ id })),

  getVendors: () => invoke<Vendor[]>('get_vendors', args({})),
  getVendor: (id: string) => invoke<Vendor>('get_vendor', args({ id })),
  createVendor: (vendor: VendorInput) =>
    invoke<Vendor>(
      'create_vendor',
      args({
        name: vendor.name,
        vendorType: vendor.vendor_type,
        contactInfo: vendor.contact_info,
        services: vendor.services,
        notes: vendor.notes,
        website: vendor.website,
      }),
    ),
  updateVendor: (
    id: string,
    name?: string | null,
    vendorType?: string | null,
    contactInfo?: string | null,
    services?: string | null,
    notes?: string | null,
    website?: string | null,
  ) => invoke<null>('update_vendor', args({ id, name, vendorType, contactInfo, services, notes, website })),
  deleteVendor: (id: string) => invoke<null>('delete_vendor', args({ id })),

  getTask: (id: string) => invoke<Task>('get_task', args({ id })),
  getTasks: (filter?: TaskFilter) =>
    invoke<Task[]>(
      'get_tasks',
      args({
        projectId: filter?.project_id,
        artistId: filter?.artist_id,
        contactId: filter?.contact_id,
        vendorId: filter?.vendor_id,
      }),
    ),
  // A new task takes its status from the back end, so none is sent.
  createTask: (task: TaskInput) =>
    invoke<Task>(
      'create_task',
      args({
        title: task.title,
        description: emptyToAbsent(task.description),
        priority: task.priority,
        taskType: task.task_type,
        dueDate: emptyToAbsent(task.due_date),
        projectId: emptyToAbsent(task.project_id),
        artistId: emptyToAbsent(task.artist_id),
        contactId: emptyToAbsent(task.contact_id),
        vendorId: emptyToAbsent(task.vendor_id),
      }),
    ),
  // Links and the due date pass unchanged: an empty text tells the back end to remove them.
  updateTask: (id: string, fields: TaskInput) =>
    invoke<null>(
      'update_task',
      args({
        id,
        title: fields.title,
        description: fields.description,
        status: fields.status,
        priority: fields.priority,
        taskType: fields.task_type,
        assignedTo: fields.assigned_to,
        dueDate: fields.due_date,
        projectId: fields.project_id,
        artistId: fields.artist_id,
        contactId: fields.contact_id,
        vendorId: fields.vendor_id,
      }),
    ),
  deleteTask: (id: string) => invoke<null>('delete_task', args({ id })),

  getProjectFiles: (projectId: string) => invoke<ProjectFile[]>('get_project_files', args({ projectId })),
  addProjectFile: (
    projectId: string,
    filePath: string,
    fileType: string,
    notes?: string | null,
    setAsCover = false,
  ) => invoke<ProjectFile>('add_project_file', args({ projectId, filePath, fileType, notes, setAsCover })),
  setProjectCover: (projectId: string, fileId: string) =>
    invoke<null>('set_project_cover', args({ projectId, fileId })),
  removeProjectFile: (fileId: string, projectId: string) =>
    invoke<null>('remove_project_file', args({ fileId, projectId })),
  verifyProjectFiles: (projectId: string) => invoke<MissingFile[]>('verify_project_files', args({ projectId })),
  getProjectMetadata: (projectId: string) => invoke<ProjectMetadata>('get_project_metadata', args({ projectId })),
  setProjectMetadata: (projectId: string, metadata: ProjectMetadataInput) =>
    invoke<null>(
      'set_project_metadata',
      args({ projectId, metadata: { ...metadata, year: yearNumber(metadata.year) } }),
    ),
};

export const FileService = {
  openFile: (filePath: string) => invoke<null>('open_file', args({ filePath })),
};

export const BackupService = {
  getInfo: () => invoke<BackupInfo>('get_backup_info', args({})),
  trigger: () => invoke<null>('trigger_backup', args({})),
  restore: () => invoke<string>('restore_from_backup', args({})),
};

// Commands that their owning provider or menu item invokes directly.
export const getJobs = () => invoke<Job[]>('get_jobs', args({}));
export const deleteJob = (id: string) => invoke<null>('delete_job', args({ id }));
export const clearJobs = () => invoke<null>('clear_jobs', args({}));
export const exportJobsJson = (path: string) => invoke<null>('export_jobs_json', args({ path }));
export const exportJobsCsv = (path: string) => invoke<null>('export_jobs_csv', args({ path }));
export const getAudioServerPort = () => invoke<[number, string]>('get_audio_server_port', args({}));
export const quitApplication = () => invoke<null>('quit_application', args({}));

export interface EventPayloads {
  export_progress: ExportProgress;
  job_updated: ExportSummary;
  ffmpeg_install_progress: InstallProgress;
  'backup:status': string;
  // The id of the native menu item the user chose.
  menu: string;
}

// Subscribes to one of the back end's events; the result ends the subscription.
export function listen<E extends keyof EventPayloads>(
  event: E,
  handler: (payload: EventPayloads[E]) => void,
): () => void {
  return listenToHost<EventPayloads[E]>(event, handler);
}
