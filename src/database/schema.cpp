/*
 * Holds the SQL of each schema version as one text and hands the texts out in the order they must
 * run. The steps build on each other: step 2 adds columns to the projects table of step 1, step 4
 * extends the files table of step 2, step 6 the releases of step 3, and step 8 replaces columns of
 * tasks. ALTER TABLE ADD COLUMN has no IF NOT EXISTS form, so a step must not run twice on one
 * database; the stored version number ensures that. Rows owned by a parent use ON DELETE CASCADE,
 * while optional links use SET NULL and outlive their target.
 */
#include "database/schema.hpp"

#include <array>

namespace nubo::db {

namespace {

// Version 1: projects, contacts, vendors, tasks and settings.
constexpr std::string_view kStep1 = R"sql(
CREATE TABLE IF NOT EXISTS projects (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    type TEXT NOT NULL CHECK(type IN ('single', 'ep', 'lp', 'general_audio')),
    status TEXT NOT NULL DEFAULT 'planning' CHECK(status IN ('planning', 'recording', 'mixing', 'mastering', 'complete', 'released')),
    folder_path TEXT NOT NULL,
    notes TEXT,
    created_date TEXT NOT NULL,
    modified_date TEXT NOT NULL,
    created_by TEXT NOT NULL DEFAULT 'nubo',
    modified_by TEXT NOT NULL DEFAULT 'nubo'
);

CREATE TABLE IF NOT EXISTS contacts (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    contact_type TEXT NOT NULL CHECK(contact_type IN ('person', 'company')),
    email TEXT,
    phone TEXT,
    address TEXT,
    notes TEXT,
    communication_history TEXT,
    contracts TEXT,
    payment_history TEXT,
    created_date TEXT NOT NULL,
    modified_date TEXT NOT NULL,
    created_by TEXT NOT NULL DEFAULT 'nubo',
    modified_by TEXT NOT NULL DEFAULT 'nubo'
);

CREATE TABLE IF NOT EXISTS vendors (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    vendor_type TEXT NOT NULL,
    contact_info TEXT,
    services TEXT,
    notes TEXT,
    website TEXT,
    created_date TEXT NOT NULL,
    modified_date TEXT NOT NULL,
    created_by TEXT NOT NULL DEFAULT 'nubo',
    modified_by TEXT NOT NULL DEFAULT 'nubo'
);

CREATE TABLE IF NOT EXISTS project_contacts (
    id TEXT PRIMARY KEY,
    project_id TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
    contact_id TEXT NOT NULL REFERENCES contacts(id) ON DELETE CASCADE,
    role TEXT NOT NULL,
    notes TEXT,
    UNIQUE(project_id, contact_id, role)
);

CREATE TABLE IF NOT EXISTS project_vendors (
    id TEXT PRIMARY KEY,
    project_id TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
    vendor_id TEXT NOT NULL REFERENCES vendors(id) ON DELETE CASCADE,
    service_type TEXT NOT NULL,
    notes TEXT
);

CREATE TABLE IF NOT EXISTS tasks (
    id TEXT PRIMARY KEY,
    title TEXT NOT NULL,
    description TEXT,
    status TEXT NOT NULL DEFAULT 'todo' CHECK(status IN ('todo', 'in_progress', 'review', 'complete')),
    priority TEXT NOT NULL DEFAULT 'medium' CHECK(priority IN ('low', 'medium', 'high', 'urgent')),
    task_type TEXT NOT NULL DEFAULT 'other' CHECK(task_type IN ('recording', 'mixing', 'mastering', 'production', 'artwork', 'distribution', 'marketing', 'admin', 'other')),
    resource_type TEXT CHECK(resource_type IN ('project', 'track', 'artist', 'vendor', 'contact')),
    resource_id TEXT,
    assigned_to TEXT,
    due_date TEXT,
    completed_date TEXT,
    order_index INTEGER NOT NULL DEFAULT 0,
    created_date TEXT NOT NULL,
    modified_date TEXT NOT NULL,
    created_by TEXT NOT NULL DEFAULT 'nubo',
    modified_by TEXT NOT NULL DEFAULT 'nubo'
);

CREATE TABLE IF NOT EXISTS app_settings (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL,
    modified_date TEXT NOT NULL
);

CREATE INDEX IF NOT EXISTS idx_project_contacts_project ON project_contacts(project_id);
CREATE INDEX IF NOT EXISTS idx_project_contacts_contact ON project_contacts(contact_id);
CREATE INDEX IF NOT EXISTS idx_project_vendors_project ON project_vendors(project_id);
CREATE INDEX IF NOT EXISTS idx_project_vendors_vendor ON project_vendors(vendor_id);
CREATE INDEX IF NOT EXISTS idx_tasks_status ON tasks(status);
CREATE INDEX IF NOT EXISTS idx_tasks_resource ON tasks(resource_type, resource_id);
)sql";

// Version 2: artists, tracks and files.
constexpr std::string_view kStep2 = R"sql(
CREATE TABLE IF NOT EXISTS artists (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    bio TEXT,
    genres TEXT,
    email TEXT,
    phone TEXT,
    website TEXT,
    instagram TEXT,
    spotify_url TEXT,
    apple_music_url TEXT,
    label TEXT,
    country TEXT,
    city TEXT,
    active INTEGER NOT NULL DEFAULT 1,
    image_path TEXT,
    youtube_url TEXT,
    notes TEXT,
    created_date TEXT NOT NULL,
    modified_date TEXT NOT NULL,
    created_by TEXT NOT NULL DEFAULT 'nubo',
    modified_by TEXT NOT NULL DEFAULT 'nubo'
);

CREATE TABLE IF NOT EXISTS project_artists (
    id TEXT PRIMARY KEY,
    project_id TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
    artist_id TEXT NOT NULL REFERENCES artists(id) ON DELETE CASCADE,
    role TEXT NOT NULL DEFAULT 'artist',
    UNIQUE(project_id, artist_id, role)
);

CREATE TABLE IF NOT EXISTS tracks (
    id TEXT PRIMARY KEY,
    project_id TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
    title TEXT NOT NULL,
    track_number INTEGER,
    disc_number INTEGER DEFAULT 1,
    primary_artist_id TEXT REFERENCES artists(id) ON DELETE SET NULL,
    featuring_artists TEXT,
    master_file_id TEXT,
    isrc TEXT,
    iswc TEXT,
    album TEXT,
    genre TEXT,
    year INTEGER,
    composer TEXT,
    lyricist TEXT,
    publisher TEXT,
    label TEXT,
    copyright TEXT,
    bpm REAL,
    key TEXT,
    explicit INTEGER NOT NULL DEFAULT 0,
    notes TEXT,
    order_index INTEGER NOT NULL DEFAULT 0,
    created_date TEXT NOT NULL,
    modified_date TEXT NOT NULL,
    created_by TEXT NOT NULL DEFAULT 'nubo',
    modified_by TEXT NOT NULL DEFAULT 'nubo'
);

CREATE TABLE IF NOT EXISTS track_artists (
    id TEXT PRIMARY KEY,
    track_id TEXT NOT NULL REFERENCES tracks(id) ON DELETE CASCADE,
    artist_id TEXT NOT NULL REFERENCES artists(id) ON DELETE CASCADE,
    role TEXT NOT NULL DEFAULT 'featured',
    UNIQUE(track_id, artist_id, role)
);

CREATE TABLE IF NOT EXISTS files (
    id TEXT PRIMARY KEY,
    track_id TEXT REFERENCES tracks(id) ON DELETE CASCADE,
    artist_id TEXT REFERENCES artists(id) ON DELETE CASCADE,
    filename TEXT NOT NULL,
    original_filename TEXT NOT NULL,
    file_path TEXT NOT NULL,
    file_type TEXT NOT NULL CHECK(file_type IN ('audio_master', 'audio_stem', 'audio_session', 'audio_bounce', 'audio_mix', 'artwork_cover', 'artwork_promo', 'artwork_other', 'artist_photo', 'document', 'other')),
    mime_type TEXT,
    size_bytes INTEGER,
    duration_seconds REAL,
    sample_rate INTEGER,
    bit_depth INTEGER,
    channels INTEGER,
    format TEXT,
    notes TEXT,
    created_date TEXT NOT NULL,
    created_by TEXT NOT NULL DEFAULT 'nubo'
);

ALTER TABLE projects ADD COLUMN primary_artist_id TEXT REFERENCES artists(id) ON DELETE SET NULL;
ALTER TABLE projects ADD COLUMN cover_file_id TEXT;

CREATE INDEX IF NOT EXISTS idx_projects_artist ON projects(primary_artist_id);
CREATE INDEX IF NOT EXISTS idx_project_artists_project ON project_artists(project_id);
CREATE INDEX IF NOT EXISTS idx_project_artists_artist ON project_artists(artist_id);
CREATE INDEX IF NOT EXISTS idx_tracks_project ON tracks(project_id);
CREATE INDEX IF NOT EXISTS idx_tracks_artist ON tracks(primary_artist_id);
CREATE INDEX IF NOT EXISTS idx_track_artists_track ON track_artists(track_id);
CREATE INDEX IF NOT EXISTS idx_track_artists_artist ON track_artists(artist_id);
CREATE INDEX IF NOT EXISTS idx_files_track ON files(track_id);
CREATE INDEX IF NOT EXISTS idx_files_artist ON files(artist_id);
)sql";

// Version 3: releases.
constexpr std::string_view kStep3 = R"sql(
CREATE TABLE IF NOT EXISTS releases (
    id TEXT PRIMARY KEY,
    project_id TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    version_label TEXT,
    notes TEXT,
    created_date TEXT NOT NULL,
    modified_date TEXT NOT NULL,
    created_by TEXT NOT NULL DEFAULT 'nubo',
    modified_by TEXT NOT NULL DEFAULT 'nubo'
);

CREATE TABLE IF NOT EXISTS release_tracks (
    id TEXT PRIMARY KEY,
    release_id TEXT NOT NULL REFERENCES releases(id) ON DELETE CASCADE,
    track_id TEXT NOT NULL REFERENCES tracks(id) ON DELETE CASCADE,
    track_order INTEGER NOT NULL DEFAULT 0,
    UNIQUE(release_id, track_id)
);

CREATE TABLE IF NOT EXISTS release_formats (
    id TEXT PRIMARY KEY,
    release_id TEXT NOT NULL REFERENCES releases(id) ON DELETE CASCADE,
    format TEXT NOT NULL,
    bitrate INTEGER,
    bit_depth INTEGER,
    sample_rate INTEGER,
    normalize INTEGER NOT NULL DEFAULT 0,
    lufs_target REAL
);

CREATE INDEX IF NOT EXISTS idx_releases_project ON releases(project_id);
CREATE INDEX IF NOT EXISTS idx_release_tracks_release ON release_tracks(release_id);
CREATE INDEX IF NOT EXISTS idx_release_formats_release ON release_formats(release_id);
)sql";

// Version 4: files attached directly to a project (artwork, documents).
constexpr std::string_view kStep4 = R"sql(
ALTER TABLE files ADD COLUMN project_id TEXT REFERENCES projects(id) ON DELETE CASCADE;

CREATE INDEX IF NOT EXISTS idx_files_project ON files(project_id);
)sql";

// Version 5: export jobs.
constexpr std::string_view kStep5 = R"sql(
CREATE TABLE IF NOT EXISTS jobs (
    id TEXT PRIMARY KEY,
    job_type TEXT NOT NULL,
    label TEXT NOT NULL,
    status TEXT NOT NULL DEFAULT 'running' CHECK(status IN ('running', 'done', 'error', 'cancelled')),
    progress_json TEXT,
    output_paths TEXT,
    errors TEXT,
    started_date TEXT NOT NULL,
    completed_date TEXT,
    created_by TEXT NOT NULL DEFAULT 'nubo'
);

CREATE INDEX IF NOT EXISTS idx_jobs_status ON jobs(status);
CREATE INDEX IF NOT EXISTS idx_jobs_started ON jobs(started_date);
)sql";

// Version 6: starred releases.
constexpr std::string_view kStep6 = R"sql(
ALTER TABLE releases ADD COLUMN starred INTEGER NOT NULL DEFAULT 0;
)sql";

// Version 7: per-project metadata defaults.
constexpr std::string_view kStep7 = R"sql(
CREATE TABLE IF NOT EXISTS project_metadata (
    project_id TEXT PRIMARY KEY REFERENCES projects(id) ON DELETE CASCADE,
    album TEXT,
    year INTEGER,
    genre TEXT,
    composer TEXT,
    publisher TEXT,
    label TEXT,
    copyright TEXT,
    modified_date TEXT NOT NULL
);
)sql";

// Version 8: a task links to a project, artist, contact and vendor by columns of
// its own. SQLite refuses to drop an indexed column, so the index goes first.
constexpr std::string_view kStep8 = R"sql(
DROP INDEX IF EXISTS idx_tasks_resource;

ALTER TABLE tasks DROP COLUMN resource_type;
ALTER TABLE tasks DROP COLUMN resource_id;
ALTER TABLE tasks ADD COLUMN project_id TEXT REFERENCES projects(id) ON DELETE SET NULL;
ALTER TABLE tasks ADD COLUMN artist_id TEXT REFERENCES artists(id) ON DELETE SET NULL;
ALTER TABLE tasks ADD COLUMN contact_id TEXT REFERENCES contacts(id) ON DELETE SET NULL;
ALTER TABLE tasks ADD COLUMN vendor_id TEXT REFERENCES vendors(id) ON DELETE SET NULL;

CREATE INDEX IF NOT EXISTS idx_tasks_project ON tasks(project_id);
CREATE INDEX IF NOT EXISTS idx_tasks_artist ON tasks(artist_id);
)sql";

// The position decides the version: index 0 leads to version 1, index 7 to version 8, so a
// database at version 6 still gets kStep7 and kStep8. A new version is appended here and
// kSchemaVersion raised with it. More texts than the constant allows do not compile, but a
// constant raised alone compiles and leaves an empty text at the end. Existing entries must keep
// their place and content, because a database already past a step never runs it again and would
// not receive the change. A NOT NULL column added to a table with rows needs a default, as starred
// has in step 6.
constexpr std::array<std::string_view, kSchemaVersion> kSteps = {kStep1, kStep2, kStep3, kStep4,
                                                                 kStep5, kStep6, kStep7, kStep8};

}  // namespace

// The span views the constant array and copies nothing; the array and its string literals live as
// long as the program, so the caller may keep it. Its size is also the target version
// run_migrations works towards, which is why the whole list is returned and not just the pending
// steps.
std::span<const std::string_view> schema_steps() { return kSteps; }

}  // namespace nubo::db
