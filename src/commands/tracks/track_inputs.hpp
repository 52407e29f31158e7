#pragma once
// The records the track commands take: decoded from the page's JSON before a
// command body runs, by field name or by position.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json_read.hpp"

namespace nubo::tracks {

// A number an edit may clear: none leaves the field as it is; a given empty
// value stores NULL. A create only ever gives a number or none.
template <class Number>
using ClearableNumber = std::optional<std::optional<Number>>;

// The fields both inputs share (positions 2 to 20): every one optional.
struct TrackFieldValues {
  std::optional<std::string> master_file_path;
  ClearableNumber<std::int32_t> track_number;
  ClearableNumber<std::int32_t> disc_number;
  std::optional<std::string> primary_artist_id;
  std::optional<std::string> featuring_artists;
  std::optional<std::string> isrc;
  std::optional<std::string> iswc;
  std::optional<std::string> album;
  std::optional<std::string> genre;
  ClearableNumber<std::int32_t> year;
  std::optional<std::string> composer;
  std::optional<std::string> lyricist;
  std::optional<std::string> publisher;
  std::optional<std::string> label;
  std::optional<std::string> copyright;
  ClearableNumber<double> bpm;
  std::optional<std::string> key;
  std::optional<bool> is_explicit;
  std::optional<std::string> notes;
};

struct CreateTrackInput : TrackFieldValues {
  std::string project_id;
  std::string title;
};

struct UpdateTrackInput : TrackFieldValues {
  std::string id;
  std::optional<std::string> title;
};

struct ReorderItem {
  std::string id;
  std::int32_t order_index = 0;
  std::int32_t track_number = 0;
};

// An update's numbers are cleared by an empty text ("year": ""), as its texts
// are; null or a missing key leaves a field as it is.
// Each throws JsonReadError with the JSON reader's text ("missing field `title`",
// "invalid type: ..., expected struct CreateTrackInput", ...).
CreateTrackInput decode_create_track_input(const Json& value);
UpdateTrackInput decode_update_track_input(const Json& value);
ReorderItem decode_reorder_item(const Json& value);
// A JSON array of items; anything else fails expecting "a sequence".
std::vector<ReorderItem> decode_reorder_items(const Json& value);

}  // namespace nubo::tracks
