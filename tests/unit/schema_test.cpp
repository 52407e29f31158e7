// The library schema at version 8: every table with its columns in order, the
// foreign keys, and the cascades, defaults and constraints on real rows.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "database/open_database.hpp"
#include "support/test_support.hpp"

namespace nubo {
namespace {

using db::Connection;

// "name TYPE [PK] [NOT NULL] [DEFAULT x]" for each column, in table order.
std::vector<std::string> describe_columns(Connection& conn, const std::string& table) {
  auto statement = conn.prepare("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?1)");
  statement.bind(1, table);
  std::vector<std::string> columns;
  while (statement.step()) {
    std::string text = statement.text(0) + " " + statement.text(1);
    // pk is the column's place within the primary key, counted from 1, and 0 for columns outside
    // it. SQLite does not make a TEXT primary key NOT NULL by itself, which is why the expected id
    // columns read "id TEXT PK" with nothing after it.
    if (statement.int64(4) != 0) text += " PK";
    if (statement.int64(2) != 0) text += " NOT NULL";
    // The default comes back as the SQL text of its expression, so a string keeps its quotes, as
    // in DEFAULT 'planning', while a number reads DEFAULT 0. It is null when the column has no
    // default.
    if (const auto dflt = statement.optional_text(3)) text += " DEFAULT " + *dflt;
    columns.push_back(text);
  }
  return columns;
}

// "from -> table(to) ON DELETE action" for each foreign key of a table.
std::vector<std::string> describe_foreign_keys(Connection& conn, const std::string& table) {
  auto statement = conn.prepare(
      "SELECT \"from\", \"table\", \"to\", on_delete, on_update FROM pragma_foreign_key_list(?1) ORDER BY \"from\"");
  statement.bind(1, table);
  std::vector<std::string> keys;
  while (statement.step()) {
    keys.push_back(statement.text(0) + " -> " + statement.text(1) + "(" + statement.text(2) + ") ON DELETE " +
                   statement.text(3) + " ON UPDATE " + statement.text(4));
  }
  return keys;
}

std::vector<std::string> names_of(Connection& conn, const std::string& type) {
  // The name filter leaves out SQLite's own objects, such as the sqlite_autoindex entries it
  // creates for primary keys and UNIQUE constraints. Only names given by the schema remain,
  // sorted.
  auto statement = conn.prepare(
      "SELECT name FROM sqlite_master WHERE type = ?1 AND name NOT LIKE 'sqlite_%' ORDER BY name");
  statement.bind(1, type);
  std::vector<std::string> names;
  while (statement.step()) names.push_back(statement.text(0));
  return names;
}

// For queries that give one row with one number. The result of step() is not checked, because
// COUNT(*) without GROUP BY returns a row even for an empty table.
std::int64_t count(Connection& conn, const std::string& sql) {
  auto statement = conn.prepare(sql);
  statement.step();
  return statement.int64(0);
}

// Doubles as the complete list of tables: the map iterates in byte order, the same order SQLite's
// ORDER BY gives, so project_vendors comes before projects in both. A table or column added to the
// schema needs an entry here, and columns must stand in table order. In tracks, disc_number has a
// default but no NOT NULL, so it can still hold NULL.
const std::map<std::string, std::vector<std::string>> kTableColumns = {
    {"projects",
     {"id TEXT PK", "name TEXT NOT NULL", "type TEXT NOT NULL", "status TEXT NOT NULL DEFAULT 'planning'",
      "folder_path TEXT NOT NULL", "notes TEXT", "created_date TEXT NOT NULL", "modified_date TEXT NOT NULL",
      "created_by TEXT NOT NULL DEFAULT 'nubo'", "modified_by TEXT NOT NULL DEFAULT 'nubo'",
      "primary_artist_id TEXT", "cover_file_id TEXT"}},
    {"contacts",
     {"id TEXT PK", "name TEXT NOT NULL", "contact_type TEXT NOT NULL", "email TEXT", "phone TEXT",
      "address TEXT", "notes TEXT", "communication_history TEXT", "contracts TEXT", "payment_history TEXT",
      "created_date TEXT NOT NULL", "modified_date TEXT NOT NULL", "created_by TEXT NOT NULL DEFAULT 'nubo'",
      "modified_by TEXT NOT NULL DEFAULT 'nubo'"}},
    {"vendors",
     {"id TEXT PK", "name TEXT NOT NULL", "vendor_type TEXT NOT NULL", "contact_info TEXT", "services TEXT",
      "notes TEXT", "website TEXT", "created_date TEXT NOT NULL", "modified_date TEXT NOT NULL",
      "created_by TEXT NOT NULL DEFAULT 'nubo'", "modified_by TEXT NOT NULL DEFAULT 'nubo'"}},
    {"project_contacts",
     {"id TEXT PK", "project_id TEXT NOT NULL", "contact_id TEXT NOT NULL", "role TEXT NOT NULL", "notes TEXT"}},
    {"project_vendors",
     {"id TEXT PK", "project_id TEXT NOT NULL", "vendor_id TEXT NOT NULL", "service_type TEXT NOT NULL",
      "notes TEXT"}},
    {"tasks",
     {"id TEXT PK", "title TEXT NOT NULL", "description TEXT", "status TEXT NOT NULL DEFAULT 'todo'",
      "priority TEXT NOT NULL DEFAULT 'medium'", "task_type TEXT NOT NULL DEFAULT 'other'", "assigned_to TEXT",
      "due_date TEXT", "completed_date TEXT", "order_index INTEGER NOT NULL DEFAULT 0",
      "created_date TEXT NOT NULL", "modified_date TEXT NOT NULL", "created_by TEXT NOT NULL DEFAULT 'nubo'",
      "modified_by TEXT NOT NULL DEFAULT 'nubo'", "project_id TEXT", "artist_id TEXT", "contact_id TEXT",
      "vendor_id TEXT"}},
    {"app_settings", {"key TEXT PK", "value TEXT NOT NULL", "modified_date TEXT NOT NULL"}},
    {"artists",
     {"id TEXT PK", "name TEXT NOT NULL", "bio TEXT", "genres TEXT", "email TEXT", "phone TEXT", "website TEXT",
      "instagram TEXT", "spotify_url TEXT", "apple_music_url TEXT", "label TEXT", "country TEXT", "city TEXT",
      "active INTEGER NOT NULL DEFAULT 1", "image_path TEXT", "youtube_url TEXT", "notes TEXT",
      "created_date TEXT NOT NULL", "modified_date TEXT NOT NULL", "created_by TEXT NOT NULL DEFAULT 'nubo'",
      "modified_by TEXT NOT NULL DEFAULT 'nubo'"}},
    {"project_artists",
     {"id TEXT PK", "project_id TEXT NOT NULL", "artist_id TEXT NOT NULL", "role TEXT NOT NULL DEFAULT 'artist'"}},
    {"tracks",
     {"id TEXT PK", "project_id TEXT NOT NULL", "title TEXT NOT NULL", "track_number INTEGER",
      "disc_number INTEGER DEFAULT 1", "primary_artist_id TEXT", "featuring_artists TEXT", "master_file_id TEXT",
      "isrc TEXT", "iswc TEXT", "album TEXT", "genre TEXT", "year INTEGER", "composer TEXT", "lyricist TEXT",
      "publisher TEXT", "label TEXT", "copyright TEXT", "bpm REAL", "key TEXT",
      "explicit INTEGER NOT NULL DEFAULT 0", "notes TEXT", "order_index INTEGER NOT NULL DEFAULT 0",
      "created_date TEXT NOT NULL", "modified_date TEXT NOT NULL", "created_by TEXT NOT NULL DEFAULT 'nubo'",
      "modified_by TEXT NOT NULL DEFAULT 'nubo'"}},
    {"track_artists",
     {"id TEXT PK", "track_id TEXT NOT NULL", "artist_id TEXT NOT NULL", "role TEXT NOT NULL DEFAULT 'featured'"}},
    {"files",
     {"id TEXT PK", "track_id TEXT", "artist_id TEXT", "filename TEXT NOT NULL", "original_filename TEXT NOT NULL",
      "file_path TEXT NOT NULL", "file_type TEXT NOT NULL", "mime_type TEXT", "size_bytes INTEGER",
      "duration_seconds REAL", "sample_rate INTEGER", "bit_depth INTEGER", "channels INTEGER", "format TEXT",
      "notes TEXT", "created_date TEXT NOT NULL", "created_by TEXT NOT NULL DEFAULT 'nubo'", "project_id TEXT"}},
    {"releases",
     {"id TEXT PK", "project_id TEXT NOT NULL", "name TEXT NOT NULL", "version_label TEXT", "notes TEXT",
      "created_date TEXT NOT NULL", "modified_date TEXT NOT NULL", "created_by TEXT NOT NULL DEFAULT 'nubo'",
      "modified_by TEXT NOT NULL DEFAULT 'nubo'", "starred INTEGER NOT NULL DEFAULT 0"}},
    {"release_tracks",
     {"id TEXT PK", "release_id TEXT NOT NULL", "track_id TEXT NOT NULL",
      "track_order INTEGER NOT NULL DEFAULT 0"}},
    {"release_formats",
     {"id TEXT PK", "release_id TEXT NOT NULL", "format TEXT NOT NULL", "bitrate INTEGER", "bit_depth INTEGER",
      "sample_rate INTEGER", "normalize INTEGER NOT NULL DEFAULT 0", "lufs_target REAL"}},
    {"jobs",
     {"id TEXT PK", "job_type TEXT NOT NULL", "label TEXT NOT NULL", "status TEXT NOT NULL DEFAULT 'running'",
      "progress_json TEXT", "output_paths TEXT", "errors TEXT", "started_date TEXT NOT NULL",
      "completed_date TEXT", "created_by TEXT NOT NULL DEFAULT 'nubo'"}},
    {"project_metadata",
     {"project_id TEXT PK", "album TEXT", "year INTEGER", "genre TEXT", "composer TEXT", "publisher TEXT",
      "label TEXT", "copyright TEXT", "modified_date TEXT NOT NULL"}},
};

// Holds only tables that have foreign keys; a table missing here is expected to have none. Rows
// that belong to a parent use CASCADE and go with it, while looser references, such as a primary
// artist or the four links of a task, use SET NULL and outlive it. A file has three possible
// owners and goes with whichever one it names.
const std::map<std::string, std::vector<std::string>> kForeignKeys = {
    {"projects", {"primary_artist_id -> artists(id) ON DELETE SET NULL ON UPDATE NO ACTION"}},
    {"project_contacts",
     {"contact_id -> contacts(id) ON DELETE CASCADE ON UPDATE NO ACTION",
      "project_id -> projects(id) ON DELETE CASCADE ON UPDATE NO ACTION"}},
    {"project_vendors",
     {"project_id -> projects(id) ON DELETE CASCADE ON UPDATE NO ACTION",
      "vendor_id -> vendors(id) ON DELETE CASCADE ON UPDATE NO ACTION"}},
    {"tasks",
     {"artist_id -> artists(id) ON DELETE SET NULL ON UPDATE NO ACTION",
      "contact_id -> contacts(id) ON DELETE SET NULL ON UPDATE NO ACTION",
      "project_id -> projects(id) ON DELETE SET NULL ON UPDATE NO ACTION",
      "vendor_id -> vendors(id) ON DELETE SET NULL ON UPDATE NO ACTION"}},
    {"project_artists",
     {"artist_id -> artists(id) ON DELETE CASCADE ON UPDATE NO ACTION",
      "project_id -> projects(id) ON DELETE CASCADE ON UPDATE NO ACTION"}},
    {"tracks",
     {"primary_artist_id -> artists(id) ON DELETE SET NULL ON UPDATE NO ACTION",
      "project_id -> projects(id) ON DELETE CASCADE ON UPDATE NO ACTION"}},
    {"track_artists",
     {"artist_id -> artists(id) ON DELETE CASCADE ON UPDATE NO ACTION",
      "track_id -> tracks(id) ON DELETE CASCADE ON UPDATE NO ACTION"}},
    {"files",
     {"artist_id -> artists(id) ON DELETE CASCADE ON UPDATE NO ACTION",
      "project_id -> projects(id) ON DELETE CASCADE ON UPDATE NO ACTION",
      "track_id -> tracks(id) ON DELETE CASCADE ON UPDATE NO ACTION"}},
    {"releases", {"project_id -> projects(id) ON DELETE CASCADE ON UPDATE NO ACTION"}},
    {"release_tracks",
     {"release_id -> releases(id) ON DELETE CASCADE ON UPDATE NO ACTION",
      "track_id -> tracks(id) ON DELETE CASCADE ON UPDATE NO ACTION"}},
    {"release_formats", {"release_id -> releases(id) ON DELETE CASCADE ON UPDATE NO ACTION"}},
    {"project_metadata", {"project_id -> projects(id) ON DELETE CASCADE ON UPDATE NO ACTION"}},
};

class SchemaTest : public ::testing::Test {
 protected:
  testing::TempDir dir_;
  // The directory is new, so opening the database builds the schema from nothing. dir_ is declared
  // first because its path is needed here, and on teardown the handle is destroyed before the
  // directory object.
  db::DatabaseHandle handle_ = db::open_database(dir_.path() / ".nubo.db");
  // A short name for the connection inside handle_, so it must stay declared after it.
  Connection& conn_ = handle_.conn;
};

TEST_F(SchemaTest, NewDatabaseHoldsEveryTableWithItsColumnsInOrderAndNoRows) {
  std::vector<std::string> expected_tables;
  for (const auto& [table, columns] : kTableColumns) {
    expected_tables.push_back(table);
    // The table name is added to the message, since a failure inside the loop would not show which
    // table it concerns.
    EXPECT_EQ(describe_columns(conn_, table), columns) << table;
    EXPECT_EQ(count(conn_, "SELECT COUNT(*) FROM " + table), 0) << table;
  }
  // The loop only looks at tables it knows. Comparing the full list of names also catches a table
  // that the schema has and the map lacks.
  EXPECT_EQ(names_of(conn_, "table"), expected_tables);
  // With no triggers present, the cascades tested below come from the foreign keys alone.
  EXPECT_TRUE(names_of(conn_, "trigger").empty());
  EXPECT_TRUE(names_of(conn_, "view").empty());
}

TEST_F(SchemaTest, ForeignKeysAndIndexes) {
  // Walks every table rather than just those in kForeignKeys, so that a key on a table expected to
  // have none is noticed.
  for (const auto& [table, columns] : kTableColumns) {
    const auto found = kForeignKeys.find(table);
    const std::vector<std::string> expected = found == kForeignKeys.end() ? std::vector<std::string>{} : found->second;
    EXPECT_EQ(describe_foreign_keys(conn_, table), expected) << table;
  }
  // In name order, to match names_of(), and without the indexes SQLite creates by itself.
  const std::vector<std::string> indexes = {
      "idx_files_artist", "idx_files_project", "idx_files_track", "idx_jobs_started", "idx_jobs_status",
      "idx_project_artists_artist", "idx_project_artists_project", "idx_project_contacts_contact",
      "idx_project_contacts_project", "idx_project_vendors_project", "idx_project_vendors_vendor",
      "idx_projects_artist", "idx_release_formats_release", "idx_release_tracks_release", "idx_releases_project",
      "idx_tasks_artist", "idx_tasks_project", "idx_tasks_status", "idx_track_artists_artist",
      "idx_track_artists_track", "idx_tracks_artist", "idx_tracks_project"};
  EXPECT_EQ(names_of(conn_, "index"), indexes);
  // An index may have the right name and still cover the wrong column, so this one is opened up.
  // The column names are joined with commas, so a second column would show as "artist_id,...".
  auto columns = conn_.prepare("SELECT group_concat(name, ',') FROM pragma_index_info('idx_tasks_artist')");
  ASSERT_TRUE(columns.step());
  EXPECT_EQ(columns.text(0), "artist_id");
}

// A small library: two projects, each with a track, a release and links.
class CascadeTest : public SchemaTest {
 protected:
  // The second project serves as a control: p2 and its rows must survive whatever is done to p1.
  // Each file has exactly one owner, so the files left after a delete show which link was
  // followed: f-master belongs to track t1, f-cover to project p1 and f-photo to artist a1.
  void SetUp() override {
    // Parents come before children, because each foreign key is checked as its row goes in. The
    // cover and master ids can name files that do not exist yet, as those two columns have no
    // foreign key. Task k1 links to all four kinds of parent, so each delete empties one part of
    // it.
    conn_.execute(R"sql(
      INSERT INTO artists (id, name, created_date, modified_date) VALUES ('a1', 'Artist', 't', 't');
      INSERT INTO contacts (id, name, contact_type, created_date, modified_date) VALUES ('c1', 'C', 'person', 't', 't');
      INSERT INTO vendors (id, name, vendor_type, created_date, modified_date) VALUES ('v1', 'V', 'studio', 't', 't');
      INSERT INTO projects (id, name, type, folder_path, created_date, modified_date, primary_artist_id, cover_file_id)
        VALUES ('p1', 'One', 'single', '/lib/one', 't', 't', 'a1', 'f-cover'),
               ('p2', 'Two', 'ep', '/lib/two', 't', 't', 'a1', NULL);
      INSERT INTO tracks (id, project_id, title, primary_artist_id, master_file_id, created_date, modified_date)
        VALUES ('t1', 'p1', 'Song', 'a1', 'f-master', 't', 't'),
               ('t2', 'p2', 'Other', 'a1', NULL, 't', 't');
      INSERT INTO files (id, track_id, filename, original_filename, file_path, file_type, created_date)
        VALUES ('f-master', 't1', 'm.wav', 'm.wav', '/lib/one/tracks/m.wav', 'audio_master', 't');
      INSERT INTO files (id, project_id, filename, original_filename, file_path, file_type, created_date)
        VALUES ('f-cover', 'p1', 'c.png', 'c.png', '/lib/one/artwork/c.png', 'artwork_cover', 't');
      INSERT INTO files (id, artist_id, filename, original_filename, file_path, file_type, created_date)
        VALUES ('f-photo', 'a1', 'a.png', 'a.png', '/lib/artists/a.png', 'artist_photo', 't');
      INSERT INTO releases (id, project_id, name, created_date, modified_date)
        VALUES ('r1', 'p1', 'Release', 't', 't'), ('r2', 'p2', 'Release', 't', 't');
      INSERT INTO release_tracks (id, release_id, track_id) VALUES ('rt1', 'r1', 't1'), ('rt2', 'r2', 't2');
      INSERT INTO release_formats (id, release_id, format) VALUES ('rf1', 'r1', 'mp3'), ('rf2', 'r2', 'flac');
      INSERT INTO project_metadata (project_id, modified_date) VALUES ('p1', 't'), ('p2', 't');
      INSERT INTO project_contacts (id, project_id, contact_id, role) VALUES ('pc1', 'p1', 'c1', 'mixer');
      INSERT INTO project_vendors (id, project_id, vendor_id, service_type) VALUES ('pv1', 'p1', 'v1', 'mastering');
      INSERT INTO project_artists (id, project_id, artist_id) VALUES ('pa1', 'p1', 'a1');
      INSERT INTO track_artists (id, track_id, artist_id) VALUES ('ta1', 't1', 'a1');
      INSERT INTO tasks (id, title, created_date, modified_date, project_id, artist_id, contact_id, vendor_id)
        VALUES ('k1', 'Mix', 't', 't', 'p1', 'a1', 'c1', 'v1');
    )sql");
  }

  // The ids left in a table, sorted.
  std::string ids(const std::string& table, const std::string& column = "id") {
    // The inner query sorts before the values are joined, and coalesce turns the NULL that
    // group_concat gives for no rows into empty text. The table name goes into the SQL as it is,
    // so a caller can add a WHERE clause to it.
    auto statement = conn_.prepare("SELECT coalesce(group_concat(" + column + ", ','), '') FROM (SELECT " + column +
                                   " FROM " + table + " ORDER BY 1)");
    statement.step();
    return statement.text(0);
  }

  std::string task_links() {
    // Each empty link becomes '-', because joining text with NULL would make the whole result
    // NULL. The task starts as "p1a1c1v1", and without its artist it reads "p1-c1v1".
    auto statement = conn_.prepare(
        "SELECT coalesce(project_id, '-') || coalesce(artist_id, '-') || coalesce(contact_id, '-') || "
        "coalesce(vendor_id, '-') FROM tasks WHERE id = 'k1'");
    // Fails if the task row itself is gone, which none of these deletes should cause.
    EXPECT_TRUE(statement.step());
    return statement.text(0);
  }
};

TEST_F(CascadeTest, DeletingAProjectTakesEverythingThatBelongsToIt) {
  conn_.execute("DELETE FROM projects WHERE id = 'p1'");
  EXPECT_EQ(ids("projects"), "p2");
  EXPECT_EQ(ids("tracks"), "t2");
  // Two files go by different routes: f-cover directly with the project, and f-master in a second
  // step, when the cascade deletes track t1. f-photo belongs to the artist and stays.
  EXPECT_EQ(ids("files"), "f-photo");
  EXPECT_EQ(ids("releases"), "r2");
  // rt1 can be reached through both its release and its track. rt2 hangs on p2 and is untouched.
  EXPECT_EQ(ids("release_tracks"), "rt2");
  EXPECT_EQ(ids("release_formats"), "rf2");
  EXPECT_EQ(ids("project_metadata", "project_id"), "p2");
  // Only p1 had rows in the link tables, so they are now empty.
  EXPECT_EQ(ids("project_contacts"), "");
  EXPECT_EQ(ids("project_vendors"), "");
  EXPECT_EQ(ids("project_artists"), "");
  EXPECT_EQ(ids("track_artists"), "");
  EXPECT_EQ(ids("tasks"), "k1");
  // The task outlives its project; only that link is emptied.
  EXPECT_EQ(task_links(), "-a1c1v1");
  // The three results are joined without a separator: c1, v1 and a1 are all still there, since
  // link rows do not own what they point to.
  EXPECT_EQ(ids("contacts") + ids("vendors") + ids("artists"), "c1v1a1");
}

TEST_F(CascadeTest, DeletingAnArtistEmptiesLinksAndTakesItsRows) {
  conn_.execute("DELETE FROM artists WHERE id = 'a1'");
  EXPECT_EQ(ids("project_artists"), "");
  EXPECT_EQ(ids("track_artists"), "");
  // The artist's own photo goes, while files owned by a project or a track stay.
  EXPECT_EQ(ids("files"), "f-cover,f-master");
  // Both projects and both tracks named a1 as primary artist. The rows stay and only the reference
  // is cleared, hence 2 in each count.
  EXPECT_EQ(count(conn_, "SELECT COUNT(*) FROM projects WHERE primary_artist_id IS NULL"), 2);
  EXPECT_EQ(count(conn_, "SELECT COUNT(*) FROM tracks WHERE primary_artist_id IS NULL"), 2);
  EXPECT_EQ(task_links(), "p1-c1v1");
}

TEST_F(CascadeTest, DeletingATrackKeepsDanglingFileIds) {
  conn_.execute("DELETE FROM tracks WHERE id = 't1'");
  // f-master goes with its track. The other two files have different owners.
  EXPECT_EQ(ids("files"), "f-cover,f-photo");
  EXPECT_EQ(ids("release_tracks"), "rt2");
  EXPECT_EQ(ids("track_artists"), "");
  // Release r1 remains even though its only track link is gone.
  EXPECT_EQ(ids("releases"), "r1,r2");

  // master_file_id and cover_file_id carry no foreign key.
  conn_.execute("DELETE FROM files WHERE id = 'f-cover'");
  // The table argument carries a WHERE clause, which ids() places straight after FROM. The project
  // still holds the id of a file row that no longer exists, so code that reads this column must
  // expect to find no file.
  EXPECT_EQ(ids("projects WHERE id = 'p1'", "cover_file_id"), "f-cover");
}

TEST_F(CascadeTest, DeletingReleasesContactsAndVendors) {
  conn_.execute("DELETE FROM releases WHERE id = 'r1'");
  EXPECT_EQ(ids("release_tracks"), "rt2");
  EXPECT_EQ(ids("release_formats"), "rf2");
  // The delete runs one way only: a release takes its link rows with it, but not the tracks they
  // point to.
  EXPECT_EQ(ids("tracks"), "t1,t2");

  conn_.execute("DELETE FROM contacts WHERE id = 'c1'");
  EXPECT_EQ(ids("project_contacts"), "");
  // The third place, the contact, is now empty, and the other three links are as before.
  EXPECT_EQ(task_links(), "p1a1-v1");

  conn_.execute("DELETE FROM vendors WHERE id = 'v1'");
  EXPECT_EQ(ids("project_vendors"), "");
  // The deletes add up, so contact and vendor are both empty by now.
  EXPECT_EQ(task_links(), "p1a1--");
}

TEST_F(CascadeTest, ConstraintsRefuseBadRows) {
  struct Case {
    const char* description;
    const char* sql;
    const char* message;
  };
  // Each statement breaks a single rule and is otherwise valid, so the message can come from that
  // rule alone. The UPDATE cases depend on the rows from SetUp: an UPDATE that matches no row
  // checks nothing and would be accepted. Where the list of allowed values is left off, as in
  // "task_type IN", only the start of the constraint is compared.
  const Case cases[] = {
      {"project type", "INSERT INTO projects (id, name, type, folder_path, created_date, modified_date) "
                       "VALUES ('p9', 'x', 'album', '/x', 't', 't')",
       "CHECK constraint failed: type IN ('single', 'ep', 'lp', 'general_audio')"},
      {"project status", "UPDATE projects SET status = 'archived' WHERE id = 'p1'",
       "CHECK constraint failed: status IN ('planning', 'recording', 'mixing', 'mastering', 'complete', 'released')"},
      {"task status", "INSERT INTO tasks (id, title, status, created_date, modified_date) VALUES ('k9', 'x', 'done', 't', 't')",
       "CHECK constraint failed: status IN ('todo', 'in_progress', 'review', 'complete')"},
      {"task priority", "UPDATE tasks SET priority = 'critical'",
       "CHECK constraint failed: priority IN ('low', 'medium', 'high', 'urgent')"},
      {"task type", "UPDATE tasks SET task_type = 'sleep'", "CHECK constraint failed: task_type IN"},
      {"contact type", "UPDATE contacts SET contact_type = 'band'",
       "CHECK constraint failed: contact_type IN ('person', 'company')"},
      {"file type", "UPDATE files SET file_type = 'audio' WHERE id = 'f-cover'",
       "CHECK constraint failed: file_type IN"},
      {"job status", "INSERT INTO jobs (id, job_type, label, status, started_date) VALUES ('j', 'export', 'l', 'paused', 't')",
       "CHECK constraint failed: status IN ('running', 'done', 'error', 'cancelled')"},
      {"release track twice", "INSERT INTO release_tracks (id, release_id, track_id) VALUES ('rt9', 'r1', 't1')",
       "UNIQUE constraint failed: release_tracks.release_id, release_tracks.track_id"},
      {"project contact twice",
       "INSERT INTO project_contacts (id, project_id, contact_id, role) VALUES ('pc9', 'p1', 'c1', 'mixer')",
       "UNIQUE constraint failed: project_contacts.project_id, project_contacts.contact_id, project_contacts.role"},
      {"track of a missing project",
       "INSERT INTO tracks (id, project_id, title, created_date, modified_date) VALUES ('t9', 'nope', 'x', 't', 't')",
       "FOREIGN KEY constraint failed"},
  };
  for (const Case& c : cases) {
    try {
      conn_.execute(c.sql);
      // Reached only when the statement went through. It is not fatal, so the later cases still
      // run, though now with the bad row stored.
      ADD_FAILURE() << c.description << ": accepted";
    } catch (const db::DatabaseError& error) {
      // Searches for the expected text instead of requiring equality, which is what lets a case
      // give just part of a message.
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.description << ": " << error.what();
    }
  }
  // The same contact may hold a second role on the project.
  conn_.execute("INSERT INTO project_contacts (id, project_id, contact_id, role) VALUES ('pc2', 'p1', 'c1', 'producer')");
}

TEST_F(SchemaTest, ColumnDefaultsOnInsert) {
  // The two tracks differ in how disc_number is missing: "left-out" does not name the column, and
  // "null" sets it to NULL explicitly.
  conn_.execute(R"sql(
    INSERT INTO projects (id, name, type, folder_path, created_date, modified_date) VALUES ('p', 'P', 'lp', '/p', 't', 't');
    INSERT INTO tracks (id, project_id, title, created_date, modified_date) VALUES ('left-out', 'p', 'A', 't', 't');
    INSERT INTO tracks (id, project_id, title, disc_number, created_date, modified_date) VALUES ('null', 'p', 'B', NULL, 't', 't');
  )sql");
  // Sorting by id puts "left-out" ahead of "null", so the first step reads the row that should
  // have received the default.
  auto track = conn_.prepare(
      "SELECT disc_number, explicit, order_index, created_by, modified_by FROM tracks ORDER BY id");
  ASSERT_TRUE(track.step());
  // A default fills in only when the INSERT does not name the column, which gives 1 here.
  EXPECT_EQ(track.optional_int64(0), 1);
  EXPECT_EQ(track.int64(1), 0);
  EXPECT_EQ(track.int64(2), 0);
  EXPECT_EQ(track.text(3), "nubo");
  EXPECT_EQ(track.text(4), "nubo");
  ASSERT_TRUE(track.step());
  // An explicit NULL is kept, because the column allows it. Code reading disc_number therefore has
  // to handle an absent value in spite of the default.
  EXPECT_EQ(track.optional_int64(0), std::nullopt);

  auto project = conn_.prepare("SELECT status FROM projects");
  ASSERT_TRUE(project.step());
  // The stored value has no quotes, unlike the default's SQL text in kTableColumns.
  EXPECT_EQ(project.text(0), "planning");
}

}  // namespace
}  // namespace nubo
