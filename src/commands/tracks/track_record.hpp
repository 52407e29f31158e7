#pragma once
// The track as the page receives it and its field table.

#include <cstdint>
#include <optional>
#include <string>

#include "database/record_table.hpp"

namespace nubo::tracks {

struct Track {
  std::string id;
  std::string project_id;
  std::string project_name;
  std::string title;
  std::optional<std::int32_t> track_number;
  std::optional<std::int32_t> disc_number;
  std::optional<std::string> primary_artist_id;
  std::optional<std::string> artist;
  std::optional<std::string> featuring_artists;
  std::optional<std::string> master_file_id;
  std::optional<std::string> master_file_path;
  std::optional<std::string> master_filename;
  std::optional<std::string> isrc;
  std::optional<std::string> iswc;
  std::optional<std::string> album;
  std::optional<std::string> genre;
  std::optional<std::int32_t> year;
  std::optional<std::string> composer;
  std::optional<std::string> lyricist;
  std::optional<std::string> publisher;
  std::optional<std::string> label;
  std::optional<std::string> copyright;
  std::optional<double> bpm;
  std::optional<std::string> key;
  bool is_explicit = false;
  std::optional<std::string> notes;
  std::int32_t order_index = 0;
  std::string created_date;
  std::string modified_date;
  std::string created_by;
  std::string modified_by;
  std::optional<double> duration_seconds;
  std::optional<std::int32_t> sample_rate;
  std::optional<std::int32_t> bit_depth;
  std::optional<std::int32_t> channels;
};

// The 35 track columns in field order, some from the project, the artist and
// the master file; the JSON object has them as keys, null for absent values
// and for reals that are not finite.
extern const db::RecordTable<Track> kTrackTable;

// The SELECT of every track column; each reading command appends " " and its
// own condition and order.
extern const std::string kTrackQuery;

}  // namespace nubo::tracks
