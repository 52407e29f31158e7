#include "commands/tracks/track_queries.hpp"

namespace nubo::tracks {

namespace {

std::string track_query_with(std::string_view suffix) {
  std::string sql(kTrackQuery);
  sql += ' ';
  sql += suffix;
  return sql;
}

std::string tracks_json(db::Statement& statement, std::size_t expected_rows = 0) {
  static const db::JsonRowWriter writer(db::json_columns(kTrackTable));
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
  return db::select_record(conn, kTrackTable, "WHERE t.id = ?1", id);
}

}  // namespace nubo::tracks
