#pragma once
// The release records the page receives, their JSON forms and their row readers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json_read.hpp"
#include "database/sqlite.hpp"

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

// Row readers: columns by position in the order of the record's SELECT list.
Release release_from_row(const db::Statement& row);
ReleaseTrack release_track_from_row(const db::Statement& row);
ReleaseFormat release_format_from_row(const db::Statement& row);

// JSON objects with the fields in record order, null for absent optionals.
Json to_json(const Release& release);
Json to_json(const ReleaseTrack& track);
Json to_json(const ReleaseFormat& format);
Json to_json(const ReleaseDetail& detail);

}  // namespace nubo::releases
