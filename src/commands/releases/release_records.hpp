#pragma once
// The release records the page receives and their field tables.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json_read.hpp"
#include "database/record_table.hpp"

namespace nubo::releases {

struct Release {
  std::string id;
  std::string project_id;
  std::string name;
  std::optional<std::string> version_label;
  std::optional<std::string> notes;
  bool starred = false;
  std::string created_date;
  std::string modified_date;
};

struct ReleaseTrack {
  std::string id;
  std::string release_id;
  std::string track_id;
  std::int32_t track_order = 0;
  std::string track_title;
  std::optional<std::int32_t> track_number;
};

struct ReleaseFormat {
  std::string id;
  std::string release_id;
  std::string format;
  std::optional<std::int32_t> bitrate;
  std::optional<std::int32_t> bit_depth;
  std::optional<std::int32_t> sample_rate;
  bool normalize = false;
  std::optional<double> lufs_target;
};

struct ReleaseDetail {
  Release release;
  std::vector<ReleaseTrack> tracks;
  std::vector<ReleaseFormat> formats;
};

// Each record's columns in field order; its JSON object has them as keys,
// null for an absent value. A release track carries its track's title and number.
extern const db::RecordTable<Release> kReleaseTable;
extern const db::RecordTable<ReleaseTrack> kReleaseTrackTable;
extern const db::RecordTable<ReleaseFormat> kReleaseFormatTable;

// {"release": ..., "tracks": [...], "formats": [...]}.
Json to_json(const ReleaseDetail& detail);

}  // namespace nubo::releases
