#include "commands/tracks/track_queries.hpp"

namespace nubo::tracks {

namespace {

std::string track_query_with(std::string_view suffix) {
  std::string sql(kTrackQuery);
  sql += ' ';
  sql += suffix;
  return sql;
}

std::vector<Track> collect_tracks(db::Statement& statement) {
  std::vector<Track> tracks;
  while (statement.step()) tracks.push_back(track_from_row(statement));
  return tracks;
}

}  // namespace

std::vector<Track> get_tracks(db::Connection& conn, const std::string& project_id) {
  auto statement = conn.prepare(track_query_with(
      "WHERE t.project_id = ?1 ORDER BY t.order_index ASC, t.track_number ASC NULLS LAST"));
  statement.bind(1, project_id);
  return collect_tracks(statement);
}

std::vector<Track> get_all_tracks(db::Connection& conn) {
  auto statement =
      conn.prepare(track_query_with("ORDER BY p.name ASC, t.order_index ASC, t.track_number ASC NULLS LAST"));
  return collect_tracks(statement);
}

Track get_track(db::Connection& conn, const std::string& id) {
  auto statement = conn.prepare(track_query_with("WHERE t.id = ?1"));
  statement.bind(1, id);
  if (!statement.step()) throw db::no_rows_error();
  return track_from_row(statement);
}

Json tracks_to_json(const std::vector<Track>& tracks) {
  Json list = Json::array();
  list.get_ref<Json::array_t&>().reserve(tracks.size());
  for (const Track& track : tracks) list.push_back(track_to_json(track));
  return list;
}

}  // namespace nubo::tracks
