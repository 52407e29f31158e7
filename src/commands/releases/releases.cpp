#include "commands/releases/releases.hpp"

#include "core/clock.hpp"
#include "core/ids.hpp"

namespace nubo::releases {

namespace {

constexpr const char* kSelectReleases =
    "SELECT id, project_id, name, version_label, notes, starred, created_date, modified_date\n"
    "         FROM releases WHERE project_id = ?1 ORDER BY starred DESC, created_date ASC";

constexpr const char* kSelectRelease =
    "SELECT id, project_id, name, version_label, notes, starred, created_date, modified_date\n"
    "         FROM releases WHERE id = ?1";

constexpr const char* kSelectReleaseTracks =
    "SELECT rt.id, rt.release_id, rt.track_id, rt.track_order,\n"
    "                COALESCE(t.title, ''), t.track_number\n"
    "         FROM release_tracks rt\n"
    "         JOIN tracks t ON t.id = rt.track_id\n"
    "         WHERE rt.release_id = ?1\n"
    "         ORDER BY rt.track_order ASC";

constexpr const char* kSelectReleaseFormats =
    "SELECT id, release_id, format, bitrate, bit_depth, sample_rate, normalize, lufs_target\n"
    "         FROM release_formats WHERE release_id = ?1";

constexpr const char* kInsertRelease =
    "INSERT INTO releases (id, project_id, name, version_label, notes, created_date, modified_date)\n"
    "         VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)";

constexpr const char* kInsertReleaseTrackOnCreate =
    "INSERT INTO release_tracks (id, release_id, track_id, track_order)\n"
    "             VALUES (?1, ?2, ?3, ?4)";

constexpr const char* kInsertReleaseTrackOnReplace =
    "INSERT INTO release_tracks (id, release_id, track_id, track_order) VALUES (?1, ?2, ?3, ?4)";

constexpr const char* kInsertReleaseFormat =
    "INSERT INTO release_formats\n"
    "             (id, release_id, format, bitrate, bit_depth, sample_rate, normalize, lufs_target)\n"
    "             VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)";

// A whole list write either lands or leaves the old rows as they were.
constexpr const char* kBeginWrite = "BEGIN IMMEDIATE";

template <class Row, class Read>
std::vector<Row> read_rows(db::Statement& statement, Read read) {
  std::vector<Row> rows;
  while (statement.step()) rows.push_back(read(statement));
  return rows;
}

void insert_tracks(db::Connection& conn, const char* sql, const std::string& release_id,
                   const std::vector<std::string>& track_ids) {
  if (track_ids.empty()) return;
  db::Statement insert = conn.prepare(sql);
  for (std::size_t position = 0; position < track_ids.size(); ++position) {
    insert.reset();
    insert.bind_all(new_id(), release_id, track_ids[position], static_cast<std::int32_t>(position));
    insert.run();
  }
}

void insert_formats(db::Connection& conn, const std::string& release_id,
                    const std::vector<ReleaseFormatInput>& formats) {
  if (formats.empty()) return;
  db::Statement insert = conn.prepare(kInsertReleaseFormat);
  for (const ReleaseFormatInput& format : formats) {
    insert.reset();
    insert.bind_all(new_id(), release_id, format.format, format.bitrate, format.bit_depth, format.sample_rate,
                    format.normalize, format.lufs_target);
    insert.run();
  }
}

// Empty text clears the column.
std::optional<std::string> empty_as_null(const std::string& text) {
  return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

void set_field(db::Connection& conn, const char* sql, const std::optional<std::string>& value,
               const std::string& now, const std::string& id) {
  conn.prepare(sql).bind_all(value, now, id).run();
}

}  // namespace

std::vector<Release> get_releases(db::Connection& conn, const std::string& project_id) {
  db::Statement select = conn.prepare(kSelectReleases);
  select.bind(1, project_id);
  return read_rows<Release>(select, release_from_row);
}

ReleaseDetail get_release_detail(db::Connection& conn, const std::string& release_id) {
  ReleaseDetail detail;
  {
    db::Statement select = conn.prepare(kSelectRelease);
    select.bind(1, release_id);
    if (!select.step()) throw db::no_rows_error();
    detail.release = release_from_row(select);
  }
  {
    db::Statement select = conn.prepare(kSelectReleaseTracks);
    select.bind(1, release_id);
    detail.tracks = read_rows<ReleaseTrack>(select, release_track_from_row);
  }
  db::Statement select = conn.prepare(kSelectReleaseFormats);
  select.bind(1, release_id);
  detail.formats = read_rows<ReleaseFormat>(select, release_format_from_row);
  return detail;
}

Release create_release(db::Connection& conn, const std::string& project_id, const std::string& name,
                       const std::optional<std::string>& version_label,
                       const std::optional<std::string>& notes, const std::vector<std::string>& track_ids,
                       const std::vector<ReleaseFormatInput>& formats) {
  Release release{new_id(), project_id, name, version_label, notes, false, now_rfc3339(), {}};
  release.modified_date = release.created_date;

  db::Transaction transaction(conn, kBeginWrite);
  conn.prepare(kInsertRelease)
      .bind_all(release.id, project_id, name, version_label, notes, release.created_date)
      .run();
  insert_tracks(conn, kInsertReleaseTrackOnCreate, release.id, track_ids);
  insert_formats(conn, release.id, formats);
  transaction.commit();
  return release;
}

void update_release(db::Connection& conn, const std::string& id, const std::optional<std::string>& name,
                    const std::optional<std::string>& version_label, const std::optional<std::string>& notes) {
  const std::string now = now_rfc3339();
  if (name) set_field(conn, "UPDATE releases SET name = ?1, modified_date = ?2 WHERE id = ?3", name, now, id);
  if (version_label) {
    set_field(conn, "UPDATE releases SET version_label = ?1, modified_date = ?2 WHERE id = ?3",
              empty_as_null(*version_label), now, id);
  }
  if (notes) {
    set_field(conn, "UPDATE releases SET notes = ?1, modified_date = ?2 WHERE id = ?3", empty_as_null(*notes),
              now, id);
  }
}

void set_release_tracks(db::Connection& conn, const std::string& release_id,
                        const std::vector<std::string>& track_ids) {
  db::Transaction transaction(conn, kBeginWrite);
  conn.prepare("DELETE FROM release_tracks WHERE release_id = ?1").bind(1, release_id).run();
  insert_tracks(conn, kInsertReleaseTrackOnReplace, release_id, track_ids);
  transaction.commit();
}

void set_release_formats(db::Connection& conn, const std::string& release_id,
                         const std::vector<ReleaseFormatInput>& formats) {
  db::Transaction transaction(conn, kBeginWrite);
  conn.prepare("DELETE FROM release_formats WHERE release_id = ?1").bind(1, release_id).run();
  insert_formats(conn, release_id, formats);
  transaction.commit();
}

void delete_release(db::Connection& conn, const std::string& id) {
  conn.prepare("DELETE FROM releases WHERE id = ?1").bind(1, id).run();
}

void toggle_release_starred(db::Connection& conn, const std::string& id, bool starred) {
  const std::string now = now_rfc3339();
  conn.prepare("UPDATE releases SET starred = ?1, modified_date = ?2 WHERE id = ?3").bind_all(starred, now, id).run();
}

}  // namespace nubo::releases
