#include "commands/tracks/track_queries.hpp"

namespace nubo::tracks {

namespace {

std::string track_query_with(std::string_view suffix) {
  std::string sql(kTrackQuery);
  sql += ' ';
  sql += suffix;
  return sql;
}

std::string tracks_json(db::Statement& statement) {
  static const db::JsonRowWriter writer(db::json_columns(kTrackTable));
  return writer.all_rows(statement);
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
  return tracks_json(statement);
}

Track get_track(db::Connection& conn, const std::string& id) {
  return db::select_record(conn, kTrackTable, "WHERE t.id = ?1", id);
}

}  // namespace nubo::tracks
