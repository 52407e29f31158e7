/*
 * Creates, updates, deletes and reorders tracks. Create and update hand their own row write to
 * store_with_master, which runs it in one transaction with the optional import and linking of a
 * master, and removes the copied file if something throws. Delete goes the other way round: it
 * looks up the paths, deletes the row and only then turns to the disk. Column values are gathered
 * in db::Changes, from which create builds a whole record and update a set of changes.
 */
#include "commands/tracks/track_editing.hpp"

#include <filesystem>

#include "commands/files/owned_file.hpp"
#include "commands/tracks/master_file.hpp"
#include "core/clock.hpp"
#include "core/path_text.hpp"

namespace nubo::tracks {

namespace {

// Any failure of this read means the project has no tracks yet.
std::int32_t next_order_index(db::Connection& conn, const std::string& project_id) {
  // MAX over no rows is NULL, which COALESCE turns into -1, so a project's first track gets 0.
  // With a highest index of 7 the next is 8; gaps left by deleted tracks are not filled.
  try {
    auto statement = conn.prepare("SELECT COALESCE(MAX(order_index), -1) + 1 FROM tracks WHERE project_id = ?1");
    statement.bind(1, project_id);
    if (!statement.step()) return 0;
    return statement.int32(0);
  } catch (const db::DatabaseError&) {
    return 0;
  }
}

// The `files` row must exist first, since its id is what the track stores.
void link_master(db::Connection& conn, const std::string& file_id, const std::string& track_id) {
  db::Changes<Track> changes(kTrackTable);
  changes.set(&Track::master_file_id, file_id);
  changes.run(conn, track_id);
}

// The fields both inputs may give, except the master file, which is imported.
void give_values(db::Changes<Track>& fields, const TrackFieldValues& input) {
  // A field added to TrackFieldValues must also be listed here, or its input is dropped without an
  // error.
  fields.give(&Track::track_number, input.track_number);
  fields.give(&Track::disc_number, input.disc_number);
  fields.give(&Track::primary_artist_id, input.primary_artist_id);
  fields.give(&Track::featuring_artists, input.featuring_artists);
  fields.give(&Track::isrc, input.isrc);
  fields.give(&Track::iswc, input.iswc);
  fields.give(&Track::album, input.album);
  fields.give(&Track::genre, input.genre);
  fields.give(&Track::year, input.year);
  fields.give(&Track::composer, input.composer);
  fields.give(&Track::lyricist, input.lyricist);
  fields.give(&Track::publisher, input.publisher);
  fields.give(&Track::label, input.label);
  fields.give(&Track::copyright, input.copyright);
  fields.give(&Track::bpm, input.bpm);
  fields.give(&Track::key, input.key);
  fields.give(&Track::is_explicit, input.is_explicit);
  fields.give(&Track::notes, input.notes);
}

// A failed read counts as no master: the track is still deleted and the file stays on disk.
std::optional<std::string> first_master_path(db::Connection& conn, const std::string& track_id) {
  try {
    auto statement =
        conn.prepare("SELECT f.file_path FROM files f WHERE f.track_id = ?1 AND f.file_type = 'audio_master'");
    statement.bind(1, track_id);
    if (!statement.step()) return std::nullopt;
    return statement.text(0);
  } catch (const db::DatabaseError&) {
    return std::nullopt;
  }
}

std::optional<std::string> project_folder_if_known(db::Connection& conn, const std::string& track_id) {
  try {
    return track_project_folder(conn, track_id);
  } catch (const db::DatabaseError&) {
    return std::nullopt;
  }
}

// Imports and links the master inside a transaction that `write_rest` also
// writes in: either all of it is stored, or nothing is and the copy it made
// is removed again.
template <class WriteRest>
std::optional<std::string> store_with_master(db::Connection& conn, const std::string& track_id,
                                             const std::optional<std::string>& master_path, const std::string& now,
                                             WriteRest&& write_rest) {
  // Declared outside the try so that the catch block can still see which file was copied.
  std::optional<std::string> copied;
  try {
    // In SQLite, IMMEDIATE takes the write lock at the start, so a busy database fails here,
    // before a large file has been copied.
    db::Transaction transaction(conn, "BEGIN IMMEDIATE");
    std::optional<std::string> file_id;
    // Must come before the import: for a new track, the project folder is looked up through the
    // row this inserts.
    write_rest();
    if (master_path) {
      file_id = import_master_file(conn, track_id, *master_path, now, &copied);
      link_master(conn, *file_id, track_id);
    }
    transaction.commit();
    return file_id;
  } catch (...) {
    // Unwinding has already destroyed the transaction at this point, so the file is removed after
    // the database work has ended.
    if (copied) {
      std::error_code ignored;
      // The error_code overload keeps a failed removal from replacing the exception being
      // rethrown.
      std::filesystem::remove(*copied, ignored);
    }
    throw;
  }
}

}  // namespace

Track create_track(db::Connection& conn, const CreateTrackInput& input) {
  db::Changes<Track> fields(kTrackTable);
  fields.set(&Track::project_id, input.project_id);
  fields.set(&Track::title, input.title);
  give_values(fields, input);
  Track track = fields.values();
  db::stamp_created(track, now_rfc3339());
  track.order_index = next_order_index(conn, input.project_id);
  // The row goes in without a master and link_master fills the column afterwards; this assignment
  // only brings the returned Track into step. Passing created_date gives the track and its file
  // the same time.
  track.master_file_id = store_with_master(conn, track.id, input.master_file_path, track.created_date,
                                           [&] { db::insert_record(conn, kTrackTable, track); });
  if (track.master_file_id) track.master_file_path = input.master_file_path;
  return track;
}

void update_track(db::Connection& conn, const UpdateTrackInput& input) {
  const std::string now = now_rfc3339();
  db::Changes<Track> changes(kTrackTable);
  changes.give(&Track::title, input.title);
  give_values(changes, input);
  // The lambda moves `changes` away, so it may run only once; store_with_master calls it once.
  store_with_master(conn, input.id, input.master_file_path, now,
                    [&] { db::update_stamped(conn, input.id, std::move(changes), now); });
}

void delete_track(db::Connection& conn, const std::string& id) {
  // Both lookups must precede the delete, because they go through rows that are gone afterwards.
  const std::optional<std::string> master_path = first_master_path(conn, id);
  const std::optional<std::string> project_folder = project_folder_if_known(conn, id);

  db::delete_record(conn, kTrackTable, id);

  // Only a copy this library made is ours to remove: a master used where it
  // lay, or shared with another track, stays on disk.
  if (!master_path || !project_folder) return;
  // With the project at "/p", "/p/tracks/mix.wav" passes this test, while "/p/mix.wav" stays on
  // disk.
  if (!lies_strictly_within(*master_path, tracks_folder_of(*project_folder))) return;
  remove_owned_file(conn, *master_path, *project_folder);
}

void reorder_tracks(db::Connection& conn, const std::vector<ReorderItem>& items) {
  if (items.empty()) return;
  const std::string now = now_rfc3339();
  auto statement =
      conn.prepare("UPDATE tracks SET order_index = ?1, track_number = ?2, modified_date = ?3 WHERE id = ?4");
  for (const ReorderItem& item : items) {
    // SQLite refuses new bindings on a statement that has been stepped and not reset. If an id
    // occurs twice in the list, the later item wins.
    statement.reset();
    statement.bind_all(item.order_index, item.track_number, now, item.id);
    statement.run();
  }
}

}  // namespace nubo::tracks
