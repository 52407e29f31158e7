/*
 * Builds a small music library schema on a connection the caller has opened, in one script:
 * projects, people, tasks, tracks and files, plus the link tables between them. Deleting a parent
 * row takes its link rows, tracks and files with it, while tasks and primary artist columns stay
 * and have the reference set to null. Deleting a project therefore also reaches the files of its
 * tracks through the tracks. Dates have no default, so an insert must give them.
 */
#pragma once
// TEMPORARY until open_database reaches main: the tables these tests touch.

#include "database/sqlite.hpp"

namespace nubo::testing {

inline void create_pending_schema(db::Connection& conn) {
  // The order works because SQLite looks up a referenced table when rows change, not when the
  // table is created: tasks names artists before it exists. The column added to projects at the
  // end has a null default, which SQLite requires for an added REFERENCES column while foreign
  // keys are on. CHECK lists compare by exact case, so 'Single' is refused as a project type. A
  // contact can be linked twice to one project under different roles, but not twice under the same
  // role; project_vendors has no such limit.
  conn.execute(R"(
CREATE TABLE projects (id TEXT PRIMARY KEY, name TEXT NOT NULL,
  type TEXT NOT NULL CHECK(type IN ('single', 'ep', 'lp', 'general_audio')),
  status TEXT NOT NULL DEFAULT 'planning', folder_path TEXT NOT NULL, notes TEXT,
  created_date TEXT NOT NULL, modified_date TEXT NOT NULL,
  created_by TEXT NOT NULL DEFAULT 'nubo', modified_by TEXT NOT NULL DEFAULT 'nubo');
CREATE TABLE contacts (id TEXT PRIMARY KEY, name TEXT NOT NULL,
  contact_type TEXT NOT NULL CHECK(contact_type IN ('person', 'company')),
  email TEXT, phone TEXT, address TEXT, notes TEXT, communication_history TEXT, contracts TEXT,
  payment_history TEXT, created_date TEXT NOT NULL, modified_date TEXT NOT NULL,
  created_by TEXT NOT NULL DEFAULT 'nubo', modified_by TEXT NOT NULL DEFAULT 'nubo');
CREATE TABLE vendors (id TEXT PRIMARY KEY, name TEXT NOT NULL, vendor_type TEXT NOT NULL,
  contact_info TEXT, services TEXT, notes TEXT, website TEXT,
  created_date TEXT NOT NULL, modified_date TEXT NOT NULL,
  created_by TEXT NOT NULL DEFAULT 'nubo', modified_by TEXT NOT NULL DEFAULT 'nubo');
CREATE TABLE project_contacts (id TEXT PRIMARY KEY,
  project_id TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
  contact_id TEXT NOT NULL REFERENCES contacts(id) ON DELETE CASCADE, role TEXT NOT NULL, notes TEXT,
  UNIQUE(project_id, contact_id, role));
CREATE TABLE project_vendors (id TEXT PRIMARY KEY,
  project_id TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
  vendor_id TEXT NOT NULL REFERENCES vendors(id) ON DELETE CASCADE, service_type TEXT NOT NULL, notes TEXT);
CREATE TABLE tasks (id TEXT PRIMARY KEY, title TEXT NOT NULL, description TEXT,
  status TEXT NOT NULL DEFAULT 'todo' CHECK(status IN ('todo', 'in_progress', 'review', 'complete')),
  priority TEXT NOT NULL DEFAULT 'medium' CHECK(priority IN ('low', 'medium', 'high', 'urgent')),
  task_type TEXT NOT NULL DEFAULT 'other' CHECK(task_type IN ('recording', 'mixing', 'mastering',
    'production', 'artwork', 'distribution', 'marketing', 'admin', 'other')),
  assigned_to TEXT, due_date TEXT, completed_date TEXT, order_index INTEGER NOT NULL DEFAULT 0,
  created_date TEXT NOT NULL, modified_date TEXT NOT NULL,
  created_by TEXT NOT NULL DEFAULT 'nubo', modified_by TEXT NOT NULL DEFAULT 'nubo',
  project_id TEXT REFERENCES projects(id) ON DELETE SET NULL,
  artist_id TEXT REFERENCES artists(id) ON DELETE SET NULL,
  contact_id TEXT REFERENCES contacts(id) ON DELETE SET NULL,
  vendor_id TEXT REFERENCES vendors(id) ON DELETE SET NULL);
CREATE TABLE artists (id TEXT PRIMARY KEY, name TEXT NOT NULL, bio TEXT, genres TEXT, email TEXT,
  phone TEXT, website TEXT, instagram TEXT, spotify_url TEXT, apple_music_url TEXT, label TEXT,
  country TEXT, city TEXT, active INTEGER NOT NULL DEFAULT 1, image_path TEXT, youtube_url TEXT,
  notes TEXT, created_date TEXT NOT NULL, modified_date TEXT NOT NULL,
  created_by TEXT NOT NULL DEFAULT 'nubo', modified_by TEXT NOT NULL DEFAULT 'nubo');
CREATE TABLE project_artists (id TEXT PRIMARY KEY,
  project_id TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
  artist_id TEXT NOT NULL REFERENCES artists(id) ON DELETE CASCADE, role TEXT NOT NULL DEFAULT 'artist');
CREATE TABLE tracks (id TEXT PRIMARY KEY, project_id TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
  title TEXT NOT NULL, primary_artist_id TEXT REFERENCES artists(id) ON DELETE SET NULL,
  order_index INTEGER NOT NULL DEFAULT 0, created_date TEXT NOT NULL, modified_date TEXT NOT NULL);
CREATE TABLE track_artists (id TEXT PRIMARY KEY, track_id TEXT NOT NULL REFERENCES tracks(id) ON DELETE CASCADE,
  artist_id TEXT NOT NULL REFERENCES artists(id) ON DELETE CASCADE, role TEXT NOT NULL DEFAULT 'featured');
CREATE TABLE files (id TEXT PRIMARY KEY, track_id TEXT REFERENCES tracks(id) ON DELETE CASCADE,
  artist_id TEXT REFERENCES artists(id) ON DELETE CASCADE, filename TEXT NOT NULL,
  original_filename TEXT NOT NULL, file_path TEXT NOT NULL, file_type TEXT NOT NULL,
  created_date TEXT NOT NULL, project_id TEXT REFERENCES projects(id) ON DELETE CASCADE);
ALTER TABLE projects ADD COLUMN primary_artist_id TEXT REFERENCES artists(id) ON DELETE SET NULL;
PRAGMA foreign_keys = ON;
)");
}

}  // namespace nubo::testing
