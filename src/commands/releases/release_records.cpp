/*
 * Binds the members of the release structs to column names, so that SQL reads and writes and the
 * JSON output work from one list per record type. The lists feed three table objects, and to_json
 * runs a whole release detail through them.
 */
#include "commands/releases/release_records.hpp"

namespace nubo::releases {

namespace {

constexpr db::Field<Release> kReleaseFields[] = {
    {"id", &Release::id},
    {"project_id", &Release::project_id},
    {"name", &Release::name},
    {"version_label", &Release::version_label},
    {"notes", &Release::notes},
    {"starred", &Release::starred},
    {"created_date", &Release::created_date},
    {"modified_date", &Release::modified_date},
};

// The last two values live in tracks, joined as t, so they carry their own SQL. COALESCE turns a
// NULL title into empty text because track_title is a plain string; track_number is optional and
// can stay absent.
constexpr db::Field<ReleaseTrack> kReleaseTrackFields[] = {
    {"id", &ReleaseTrack::id},
    {"release_id", &ReleaseTrack::release_id},
    {"track_id", &ReleaseTrack::track_id},
    {"track_order", &ReleaseTrack::track_order},
    {"track_title", &ReleaseTrack::track_title, "COALESCE(t.title, '')"},
    {"track_number", &ReleaseTrack::track_number, "t.track_number"},
};

constexpr db::Field<ReleaseFormat> kReleaseFormatFields[] = {
    {"id", &ReleaseFormat::id},
    {"release_id", &ReleaseFormat::release_id},
    {"format", &ReleaseFormat::format},
    {"bitrate", &ReleaseFormat::bitrate},
    {"bit_depth", &ReleaseFormat::bit_depth},
    {"sample_rate", &ReleaseFormat::sample_rate},
    {"normalize", &ReleaseFormat::normalize},
    {"lufs_target", &ReleaseFormat::lufs_target},
};

}  // namespace

// The header's extern declarations give these tables external linkage; without that include a
// namespace-scope constexpr would be visible in this source file alone.
constexpr db::RecordTable<Release> kReleaseTable{"releases", kReleaseFields};
constexpr db::RecordTable<ReleaseTrack> kReleaseTrackTable{"release_tracks", kReleaseTrackFields, "rt",
                                                           "JOIN tracks t ON t.id = rt.track_id"};
constexpr db::RecordTable<ReleaseFormat> kReleaseFormatTable{"release_formats", kReleaseFormatFields};

Json to_json(const ReleaseDetail& detail) {
  Json out = Json::object();
  out["release"] = db::record_json(detail.release, kReleaseTable);
  out["tracks"] = db::records_json(detail.tracks, kReleaseTrackTable);
  out["formats"] = db::records_json(detail.formats, kReleaseFormatTable);
  return out;
}

}  // namespace nubo::releases
