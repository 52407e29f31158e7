#include "commands/releases/release_records.hpp"

#include "core/json_optional.hpp"

namespace nubo::releases {

namespace {

template <class T>
Json list_json(const std::vector<T>& items) {
  Json list = Json::array();
  for (const auto& item : items) list.push_back(to_json(item));
  return list;
}

}  // namespace

Release release_from_row(const db::Statement& row) {
  Release release;
  release.id = row.text(0);
  release.project_id = row.text(1);
  release.name = row.text(2);
  release.version_label = row.optional_text(3);
  release.notes = row.optional_text(4);
  release.starred = row.int32(5) != 0;
  release.created_date = row.text(6);
  release.modified_date = row.text(7);
  return release;
}

ReleaseTrack release_track_from_row(const db::Statement& row) {
  ReleaseTrack track;
  track.id = row.text(0);
  track.release_id = row.text(1);
  track.track_id = row.text(2);
  track.track_order = row.int32(3);
  track.track_title = row.text(4);
  track.track_number = row.optional_int32(5);
  return track;
}

ReleaseFormat release_format_from_row(const db::Statement& row) {
  ReleaseFormat format;
  format.id = row.text(0);
  format.release_id = row.text(1);
  format.format = row.text(2);
  format.bitrate = row.optional_int32(3);
  format.bit_depth = row.optional_int32(4);
  format.sample_rate = row.optional_int32(5);
  format.normalize = row.int32(6) != 0;
  format.lufs_target = row.optional_real(7);
  return format;
}

Json to_json(const Release& release) {
  Json out = Json::object();
  out["id"] = release.id;
  out["project_id"] = release.project_id;
  out["name"] = release.name;
  out["version_label"] = json_or_null(release.version_label);
  out["notes"] = json_or_null(release.notes);
  out["starred"] = release.starred;
  out["created_date"] = release.created_date;
  out["modified_date"] = release.modified_date;
  return out;
}

Json to_json(const ReleaseTrack& track) {
  Json out = Json::object();
  out["id"] = track.id;
  out["release_id"] = track.release_id;
  out["track_id"] = track.track_id;
  out["track_order"] = track.track_order;
  out["track_title"] = track.track_title;
  out["track_number"] = json_or_null(track.track_number);
  return out;
}

Json to_json(const ReleaseFormat& format) {
  Json out = Json::object();
  out["id"] = format.id;
  out["release_id"] = format.release_id;
  out["format"] = format.format;
  out["bitrate"] = json_or_null(format.bitrate);
  out["bit_depth"] = json_or_null(format.bit_depth);
  out["sample_rate"] = json_or_null(format.sample_rate);
  out["normalize"] = format.normalize;
  out["lufs_target"] = json_or_null(format.lufs_target);
  return out;
}

Json to_json(const ReleaseDetail& detail) {
  Json out = Json::object();
  out["release"] = to_json(detail.release);
  out["tracks"] = list_json(detail.tracks);
  out["formats"] = list_json(detail.formats);
  return out;
}

}  // namespace nubo::releases
