/*
 * Reads and writes releases together with their ordered tracks and output formats. Creating a
 * release, or replacing one of its lists, opens an immediate transaction, writes the rows through
 * the two insert helpers and commits last, so an exception on the way keeps none of it. Edits to
 * the release row itself go through a set of changes that is stamped with the current time. The
 * helpers open no transaction of their own and count on the caller's.
 */
#include "commands/releases/releases.hpp"

#include "core/clock.hpp"
#include "core/ids.hpp"

namespace nubo::releases {

namespace {

// A whole list write either lands or leaves the old rows as they were.
constexpr const char* kBeginWrite = "BEGIN IMMEDIATE";

// The position in track_ids becomes track_order, counted from 0: for ids "a", "b" the rows get 0
// and 1. Title and number stay at their defaults, since reads take them from the joined tracks
// row. A repeated id is not filtered out here.
void insert_tracks(db::Connection& conn, const std::string& release_id, const std::vector<std::string>& track_ids) {
  if (track_ids.empty()) return;
  db::RecordInserter<ReleaseTrack> inserter(conn, kReleaseTrackTable);
  for (std::size_t position = 0; position < track_ids.size(); ++position) {
    ReleaseTrack track;
    track.id = new_id();
    track.release_id = release_id;
    track.track_id = track_ids[position];
    track.track_order = static_cast<std::int32_t>(position);
    inserter.insert(track);
  }
}

void insert_formats(db::Connection& conn, const std::string& release_id,
                    const std::vector<ReleaseFormatInput>& formats) {
  if (formats.empty()) return;
  db::RecordInserter<ReleaseFormat> inserter(conn, kReleaseFormatTable);
  for (const ReleaseFormatInput& format : formats) {
    // The values are positional, so they must follow the member order of ReleaseFormat; bitrate,
    // bit_depth and sample_rate share a type, and a swap would still compile.
    inserter.insert(ReleaseFormat{new_id(), release_id, format.format, format.bitrate, format.bit_depth,
                                  format.sample_rate, format.normalize, format.lufs_target});
  }
}

// Empty text clears the column.
std::optional<std::string> empty_as_null(const std::string& text) {
  return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

}  // namespace

std::vector<Release> get_releases(db::Connection& conn, const std::string& project_id) {
  return db::select_records(conn, kReleaseTable, "WHERE project_id = ?1 ORDER BY starred DESC, created_date ASC",
                            project_id);
}

ReleaseDetail get_release_detail(db::Connection& conn, const std::string& release_id) {
  ReleaseDetail detail;
  detail.release = db::select_record(conn, kReleaseTable, "WHERE id = ?1", release_id);
  detail.tracks =
      db::select_records(conn, kReleaseTrackTable, "WHERE rt.release_id = ?1 ORDER BY rt.track_order ASC", release_id);
  // Unlike the tracks, the formats are read without an ORDER BY, so callers cannot count on their
  // order.
  detail.formats = db::select_records(conn, kReleaseFormatTable, "WHERE release_id = ?1", release_id);
  return detail;
}

Release create_release(db::Connection& conn, const std::string& project_id, const std::string& name,
                       const std::optional<std::string>& version_label,
                       const std::optional<std::string>& notes, const std::vector<std::string>& track_ids,
                       const std::vector<ReleaseFormatInput>& formats) {
  Release release{new_id(), project_id, name, version_label, notes, false, now_rfc3339(), {}};
  // Copied rather than read from the clock again, so a new release has two equal dates.
  release.modified_date = release.created_date;

  db::Transaction transaction(conn, kBeginWrite);
  // The release row goes in first because the track and format rows refer to its id.
  db::insert_record(conn, kReleaseTable, release);
  insert_tracks(conn, release.id, track_ids);
  insert_formats(conn, release.id, formats);
  transaction.commit();
  return release;
}

void update_release(db::Connection& conn, const std::string& id, const std::optional<std::string>& name,
                    const std::optional<std::string>& version_label, const std::optional<std::string>& notes) {
  db::Changes<Release> changes(kReleaseTable);
  changes.give(&Release::name, name);
  // An absent label leaves the column alone, "" stores NULL and "v2" stores "v2". The name does
  // not pass through empty_as_null, as its member cannot hold an absent value.
  if (version_label) changes.set(&Release::version_label, empty_as_null(*version_label));
  if (notes) changes.set(&Release::notes, empty_as_null(*notes));
  db::update_stamped(conn, id, std::move(changes), now_rfc3339());
}

void set_release_tracks(db::Connection& conn, const std::string& release_id,
                        const std::vector<std::string>& track_ids) {
  db::Transaction transaction(conn, kBeginWrite);
  // The old rows go before the new ones are numbered from 0, and each new row gets a fresh id even
  // when its track was already listed. An empty list just clears the release's tracks.
  conn.prepare("DELETE FROM release_tracks WHERE release_id = ?1").bind(1, release_id).run();
  insert_tracks(conn, release_id, track_ids);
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
  db::delete_record(conn, kReleaseTable, id);
}

// Despite the name nothing is flipped: calling it twice with the same value leaves the same flag,
// though the row is stamped again.
void toggle_release_starred(db::Connection& conn, const std::string& id, bool starred) {
  db::Changes<Release> changes(kReleaseTable);
  changes.set(&Release::starred, starred);
  db::update_stamped(conn, id, std::move(changes), now_rfc3339());
}

}  // namespace nubo::releases
