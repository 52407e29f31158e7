#include "commands/tracks/track_editing.hpp"

#include <variant>

#include "commands/files/owned_file.hpp"
#include "commands/tracks/master_file.hpp"
#include "core/clock.hpp"
#include "core/ids.hpp"
#include "core/path_text.hpp"

namespace nubo::tracks {

namespace {

constexpr std::string_view kInsertTrack =
    "INSERT INTO tracks (id, project_id, title, track_number, disc_number, primary_artist_id,\n"
    "    featuring_artists, master_file_id, isrc, iswc, album, genre, year, composer, lyricist,\n"
    "    publisher, label, copyright, bpm, key, explicit, notes, order_index,\n"
    "    created_date, modified_date, created_by, modified_by)\n"
    "    VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, NULL, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16,\n"
    "    ?17, ?18, ?19, ?20, ?21, ?22, ?23, ?23, 'nubo', 'nubo')";

// Any failure of this read means the project has no tracks yet.
std::int32_t next_order_index(db::Connection& conn, const std::string& project_id) {
  try {
    auto statement = conn.prepare("SELECT COALESCE(MAX(order_index), -1) + 1 FROM tracks WHERE project_id = ?1");
    statement.bind(1, project_id);
    if (!statement.step()) return 0;
    return statement.int32(0);
  } catch (const db::DatabaseError&) {
    return 0;
  }
}

void link_master(db::Connection& conn, const std::string& file_id, const std::string& track_id) {
  conn.prepare("UPDATE tracks SET master_file_id = ?1 WHERE id = ?2").bind_all(file_id, track_id).run();
}

using SqlValue = std::variant<std::string, std::int32_t, double, bool>;

struct Assignment {
  std::string_view column;
  SqlValue value;
};

template <class T>
void collect(std::vector<Assignment>& out, std::string_view column, const std::optional<T>& value) {
  if (value) out.push_back({column, SqlValue(*value)});
}

// In the statement's own order: notes before explicit.
std::vector<Assignment> assignments_of(const UpdateTrackInput& input) {
  std::vector<Assignment> out;
  collect(out, "title", input.title);
  collect(out, "track_number", input.track_number);
  collect(out, "disc_number", input.disc_number);
  collect(out, "primary_artist_id", input.primary_artist_id);
  collect(out, "featuring_artists", input.featuring_artists);
  collect(out, "isrc", input.isrc);
  collect(out, "iswc", input.iswc);
  collect(out, "album", input.album);
  collect(out, "genre", input.genre);
  collect(out, "year", input.year);
  collect(out, "composer", input.composer);
  collect(out, "lyricist", input.lyricist);
  collect(out, "publisher", input.publisher);
  collect(out, "label", input.label);
  collect(out, "copyright", input.copyright);
  collect(out, "bpm", input.bpm);
  collect(out, "key", input.key);
  collect(out, "notes", input.notes);
  collect(out, "explicit", input.is_explicit);
  return out;
}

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

}  // namespace

Track create_track(db::Connection& conn, const CreateTrackInput& input) {
  const std::string id = new_id();
  const std::string now = now_rfc3339();
  const bool is_explicit = input.is_explicit.value_or(false);
  const std::int32_t order_index = next_order_index(conn, input.project_id);

  auto insert = conn.prepare(kInsertTrack);
  insert.bind_all(id, input.project_id, input.title, input.track_number, input.disc_number,
                  input.primary_artist_id, input.featuring_artists, input.isrc, input.iswc, input.album,
                  input.genre, input.year, input.composer, input.lyricist, input.publisher, input.label,
                  input.copyright, input.bpm, input.key, is_explicit, input.notes, order_index, now);
  insert.run();

  std::optional<std::string> master_file_id;
  if (input.master_file_path) {
    master_file_id = import_master_file(conn, id, *input.master_file_path, now);
    link_master(conn, *master_file_id, id);
  }

  Track track;
  track.id = id;
  track.project_id = input.project_id;
  track.title = input.title;
  track.track_number = input.track_number;
  track.disc_number = input.disc_number;
  track.primary_artist_id = input.primary_artist_id;
  track.featuring_artists = input.featuring_artists;
  track.master_file_id = master_file_id;
  track.master_file_path = input.master_file_path;
  track.isrc = input.isrc;
  track.iswc = input.iswc;
  track.album = input.album;
  track.genre = input.genre;
  track.year = input.year;
  track.composer = input.composer;
  track.lyricist = input.lyricist;
  track.publisher = input.publisher;
  track.label = input.label;
  track.copyright = input.copyright;
  track.bpm = input.bpm;
  track.key = input.key;
  track.is_explicit = is_explicit;
  track.notes = input.notes;
  track.order_index = order_index;
  track.created_date = now;
  track.modified_date = now;
  track.created_by = "nubo";
  track.modified_by = "nubo";
  return track;
}

void update_track(db::Connection& conn, const UpdateTrackInput& input) {
  const std::string now = now_rfc3339();
  if (input.master_file_path) {
    const std::string file_id = import_master_file(conn, input.id, *input.master_file_path, now);
    link_master(conn, file_id, input.id);
  }

  const std::vector<Assignment> assignments = assignments_of(input);
  if (assignments.empty()) return;

  std::string set_list;
  for (const Assignment& assignment : assignments) {
    set_list += assignment.column;
    set_list += " = ?, ";
  }
  set_list += "modified_date = ?";
  auto statement = conn.prepare("UPDATE tracks SET " + set_list + " WHERE id = ?");
  int position = 0;
  for (const Assignment& assignment : assignments) {
    std::visit([&](const auto& value) { statement.bind(++position, value); }, assignment.value);
  }
  statement.bind(++position, now);
  statement.bind(++position, input.id);
  statement.run();
}

void delete_track(db::Connection& conn, const std::string& id) {
  const std::optional<std::string> master_path = first_master_path(conn, id);
  const std::optional<std::string> project_folder = project_folder_if_known(conn, id);

  conn.prepare("DELETE FROM tracks WHERE id = ?1").bind_all(id).run();

  // Only a copy this library made is ours to remove: a master used where it
  // lay, or shared with another track, stays on disk.
  if (!master_path || !project_folder) return;
  if (!lies_strictly_within(*master_path, tracks_folder_of(*project_folder))) return;
  remove_owned_file(conn, *master_path, *project_folder);
}

void reorder_tracks(db::Connection& conn, const std::vector<ReorderItem>& items) {
  if (items.empty()) return;
  const std::string now = now_rfc3339();
  auto statement =
      conn.prepare("UPDATE tracks SET order_index = ?1, track_number = ?2, modified_date = ?3 WHERE id = ?4");
  for (const ReorderItem& item : items) {
    statement.reset();
    statement.bind_all(item.order_index, item.track_number, now, item.id);
    statement.run();
  }
}

}  // namespace nubo::tracks
