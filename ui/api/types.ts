// Records as the back end sends and reads them: snake_case keys, null for absent values.

export interface AppConfig {
  library_path: string;
  database_path: string;
  ffmpeg_path: string | null;
  setup_complete: boolean;
}

export interface InitDatabaseResult {
  ok: boolean;
  corrupted: boolean;
  // Only where the library had to exist: its file is absent or empty, and nothing was created.
  missing?: boolean;
}

export interface AppSetting {
  key: string;
  value: string;
  modified_date: string;
}

export interface BackupInfo {
  backup_path: string;
  exists: boolean;
  modified: string | null;
}

export interface Artist {
  id: string;
  name: string;
  bio: string | null;
  genres: string | null;
  email: string | null;
  phone: string | null;
  website: string | null;
  instagram: string | null;
  spotify_url: string | null;
  apple_music_url: string | null;
  label: string | null;
  country: string | null;
  city: string | null;
  active: boolean;
  image_path: string | null;
  youtube_url: string | null;
  notes: string | null;
  created_date: string;
  modified_date: string;
  created_by: string;
  modified_by: string;
}

export interface Project {
  id: string;
  name: string;
  type: string;
  status: string;
  folder_path: string;
  primary_artist_id: string | null;
  cover_file_id: string | null;
  notes: string | null;
  created_date: string;
  modified_date: string;
  created_by: string;
  modified_by: string;
}

export interface Track {
  id: string;
  project_id: string;
  project_name: string;
  title: string;
  track_number: number | null;
  disc_number: number | null;
  primary_artist_id: string | null;
  artist: string | null;
  featuring_artists: string | null;
  master_file_id: string | null;
  master_file_path: string | null;
  master_filename: string | null;
  isrc: string | null;
  iswc: string | null;
  album: string | null;
  genre: string | null;
  year: number | null;
  composer: string | null;
  lyricist: string | null;
  publisher: string | null;
  label: string | null;
  copyright: string | null;
  bpm: number | null;
  key: string | null;
  explicit: boolean;
  notes: string | null;
  order_index: number;
  created_date: string;
  modified_date: string;
  created_by: string;
  modified_by: string;
  duration_seconds: number | null;
  sample_rate: number | null;
  bit_depth: number | null;
  channels: number | null;
}

// `Num` is what a number field may carry: an update also takes '' to clear one.
interface TrackFields<Num = number> {
  master_file_path?: string | null;
  track_number?: Num | null;
  disc_number?: Num | null;
  primary_artist_id?: string | null;
  featuring_artists?: string | null;
  isrc?: string | null;
  iswc?: string | null;
  album?: string | null;
  genre?: string | null;
  year?: Num | null;
  composer?: string | null;
  lyricist?: string | null;
  publisher?: string | null;
  label?: string | null;
  copyright?: string | null;
  bpm?: Num | null;
  key?: string | null;
  explicit?: boolean | null;
  notes?: string | null;
}

export interface CreateTrackInput extends TrackFields {
  project_id: string;
  title: string;
}

// A key left out or null leaves its field as stored; an empty text clears it, a number too.
export interface UpdateTrackInput extends TrackFields<number | ''> {
  id: string;
  title?: string | null;
}

export interface ReorderItem {
  id: string;
  order_index: number;
  track_number: number;
}

export interface MasterFileInfo {
  id: string;
  filename: string;
  file_path: string;
  duration_seconds: number | null;
  sample_rate: number | null;
  bit_depth: number | null;
  channels: number | null;
  size_bytes: number | null;
}

export interface ProjectFile {
  id: string;
  project_id: string;
  filename: string;
  file_path: string;
  file_type: string;
  mime_type: string | null;
  size_bytes: number | null;
  notes: string | null;
  created_date: string;
  is_cover: boolean;
}

export interface MissingFile {
  file_id: string;
  filename: string;
  file_path: string;
  file_type: string;
}

export interface ProjectMetadata {
  album: string | null;
  year: number | null;
  genre: string | null;
  composer: string | null;
  publisher: string | null;
  label: string | null;
  copyright: string | null;
}

export interface Release {
  id: string;
  project_id: string;
  name: string;
  version_label: string | null;
  notes: string | null;
  starred: boolean;
  created_date: string;
  modified_date: string;
}

export interface ReleaseTrack {
  id: string;
  release_id: string;
  track_id: string;
  track_order: number;
  track_title: string;
  track_number: number | null;
}

export interface ReleaseFormat {
  id: string;
  release_id: string;
  format: string;
  bitrate: number | null;
  bit_depth: number | null;
  sample_rate: number | null;
  normalize: boolean;
  lufs_target: number | null;
}

export interface ReleaseDetail {
  release: Release;
  tracks: ReleaseTrack[];
  formats: ReleaseFormat[];
}

export interface ReleaseFormatInput {
  format: string;
  bitrate?: number | null;
  bit_depth?: number | null;
  sample_rate?: number | null;
  normalize: boolean;
  lufs_target?: number | null;
}

export interface Job {
  id: string;
  job_type: string;
  label: string;
  status: string;
  progress_json: string | null;
  output_paths: string | null;
  errors: string | null;
  started_date: string;
  completed_date: string | null;
}

export interface BuildReleaseResult {
  job_id: string;
}

export interface InstallFfmpegResult {
  path: string;
}

export interface ExportProgress {
  job_id: string;
  release_id: string;
  track_index: number;
  track_total: number;
  format_index: number;
  format_total: number;
  track_title: string;
  format: string;
  status: string;
  message: string | null;
  output_path: string | null;
}

export interface ExportSummary {
  job_id: string;
  release_id: string;
  status: string;
  tracks_done: number;
  tracks_total: number;
  errors: string[];
}

export interface InstallProgress {
  percent: number;
  stage: string;
}

export interface Contact {
  id: string;
  name: string;
  contact_type: string;
  email: string | null;
  phone: string | null;
  address: string | null;
  notes: string | null;
  communication_history: string | null;
  contracts: string | null;
  payment_history: string | null;
  created_date: string;
  modified_date: string;
  created_by: string;
  modified_by: string;
}

export interface Vendor {
  id: string;
  name: string;
  vendor_type: string;
  contact_info: string | null;
  services: string | null;
  notes: string | null;
  website: string | null;
  created_date: string;
  modified_date: string;
  created_by: string;
  modified_by: string;
}

export interface Task {
  id: string;
  title: string;
  description: string | null;
  status: string;
  priority: string;
  task_type: string;
  assigned_to: string | null;
  due_date: string | null;
  completed_date: string | null;
  order_index: number;
  created_date: string;
  modified_date: string;
  created_by: string;
  modified_by: string;
  project_id: string | null;
  artist_id: string | null;
  contact_id: string | null;
  vendor_id: string | null;
  project_name: string | null;
  artist_name: string | null;
  contact_name: string | null;
  vendor_name: string | null;
}

// Page-side records that the create and update methods take.

export interface ArtistInput {
  name?: string;
  bio?: string | null;
  genres?: string | null;
  email?: string | null;
  phone?: string | null;
  website?: string | null;
  instagram?: string | null;
  youtube_url?: string | null;
  spotify_url?: string | null;
  apple_music_url?: string | null;
  label?: string | null;
  country?: string | null;
  city?: string | null;
  active?: boolean | null;
  notes?: string | null;
}

export interface ProjectInput {
  name?: string;
  project_type?: string;
  library_path?: string;
  status?: string;
  primary_artist_id?: string | null;
  notes?: string | null;
}

export interface ReleaseInput {
  projectId: string;
  name: string;
  versionLabel?: string | null;
  notes?: string | null;
  trackIds: string[];
  formats: ReleaseFormatInput[];
}

export interface ContactInput {
  name: string;
  contact_type: string;
  email?: string | null;
  phone?: string | null;
  address?: string | null;
  notes?: string | null;
}

export interface VendorInput {
  name: string;
  vendor_type: string;
  contact_info?: string | null;
  services?: string | null;
  notes?: string | null;
  website?: string | null;
}

export interface TaskFilter {
  project_id?: string | null;
  artist_id?: string | null;
  contact_id?: string | null;
  vendor_id?: string | null;
}

export interface TaskInput {
  title?: string;
  description?: string | null;
  status?: string;
  priority?: string;
  task_type?: string;
  assigned_to?: string | null;
  due_date?: string | null;
  project_id?: string | null;
  artist_id?: string | null;
  contact_id?: string | null;
  vendor_id?: string | null;
}

// The metadata dialog holds the year as the text of its field.
export interface ProjectMetadataInput extends Omit<ProjectMetadata, 'year'> {
  year: string | null;
}

export interface ReorderEntry {
  id: string;
  orderIndex: number;
}
