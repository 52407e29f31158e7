#include "commands/tracks/track_queries.hpp"

#include "database/json_rows.hpp"

namespace nubo::tracks {

namespace {

using db::JsonColumnKind;

// The members of track_to_json, column by column of the track query.
constexpr db::JsonColumn kTrackColumns[] = {
    {"id", JsonColumnKind::Text},
    {"project_id", JsonColumnKind::Text},
    {"project_name", JsonColumnKind::TextOrEmpty},
    {"title", JsonColumnKind::Text},
    {"track_number", JsonColumnKind::OptionalInt32},
    {"disc_number", JsonColumnKind::OptionalInt32},
    {"primary_artist_id", JsonColumnKind::OptionalText},
    {"artist", JsonColumnKind::OptionalText},
    {"featuring_artists", JsonColumnKind::OptionalText},
    {"master_file_id", JsonColumnKind::OptionalText},
    {"master_file_path", JsonColumnKind::OptionalText},
    {"master_filename", JsonColumnKind::OptionalText},
    {"isrc", JsonColumnKind::OptionalText},
    {"iswc", JsonColumnKind::OptionalText},
    {"album", JsonColumnKind::OptionalText},
    {"genre", JsonColumnKind::OptionalText},
    {"year", JsonColumnKind::OptionalInt32},
    {"composer", JsonColumnKind::OptionalText},
    {"lyricist", JsonColumnKind::OptionalText},
    {"publisher", JsonColumnKind::OptionalText},
    {"label", JsonColumnKind::OptionalText},
    {"copyright", JsonColumnKind::OptionalText},
    {"bpm", JsonColumnKind::OptionalReal},
    {"key", JsonColumnKind::OptionalText},
    {"explicit", JsonColumnKind::Bool},
    {"notes", JsonColumnKind::OptionalText},
    {"order_index", JsonColumnKind::Int32},
    {"created_date", JsonColumnKind::Text},
    {"modified_date", JsonColumnKind::Text},
    {"created_by", JsonColumnKind::Text},
    {"modified_by", JsonColumnKind::Text},
    {"duration_seconds", JsonColumnKind::OptionalReal},
    {"sample_rate", JsonColumnKind::OptionalInt32},
    {"bit_depth", JsonColumnKind::OptionalInt32},
    {"channels", JsonColumnKind::OptionalInt32},
};

std::string track_query_with(std::string_view suffix) {
  std::string sql(kTrackQuery);
  sql += ' ';
  sql += suffix;
  return sql;
}

std::string tracks_json(db::Statement& statement, std::size_t expected_rows = 0) {
  static const db::JsonRowWriter writer(kTrackColumns);
  return writer.all_rows(statement, expected_rows);
}

// An upper bound on the library's track list, read from an index in a few
// milliseconds, so its long reply is reserved once.
std::size_t track_count(db::Connection& conn) {
  auto statement = conn.prepare("SELECT count(*) FROM tracks");
  return statement.step() ? static_cast<std::size_t>(statement.int64(0)) : 0;
}

}  // namespace

std::string get_tracks_json(db::Connection& conn, const std::string& project_id) {
  auto statement = conn.prepare(track_query_with(
      "WHERE t.project_id = ?1 ORDER BY t.order_index ASC, t.track_number ASC NULLS LAST"));
  statement.bind(1, project_id);
  return tracks_json(statement);
}

std::string get_all_tracks_json(db::Connection& conn) {
  auto statement =
      conn.prepare(track_query_with("ORDER BY p.name ASC, t.order_index ASC, t.track_number ASC NULLS LAST"));
  return tracks_json(statement, track_count(conn));
}

Track get_track(db::Connection& conn, const std::string& id) {
  auto statement = conn.prepare(track_query_with("WHERE t.id = ?1"));
  statement.bind(1, id);
  if (!statement.step()) throw db::no_rows_error();
  return track_from_row(statement);
}

}  // namespace nubo::tracks
