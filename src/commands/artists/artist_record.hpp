#pragma once
// The Artist record: its query columns, row reader and JSON form.

#include <optional>
#include <string>

#include "core/json_read.hpp"
#include "database/sqlite.hpp"

namespace nubo {

struct Artist {
  std::string id;
  std::string name;
  std::optional<std::string> bio;
  std::optional<std::string> genres;
  std::optional<std::string> email;
  std::optional<std::string> phone;
  std::optional<std::string> website;
  std::optional<std::string> instagram;
  std::optional<std::string> youtube_url;
  std::optional<std::string> spotify_url;
  std::optional<std::string> apple_music_url;
  std::optional<std::string> label;
  std::optional<std::string> country;
  std::optional<std::string> city;
  std::optional<std::string> image_path;
  bool active = true;
  std::optional<std::string> notes;
  std::string created_date;
  std::string modified_date;
  std::string created_by;
  std::string modified_by;
};

// The 21 columns in record order, "FROM artists"; callers add the order or condition.
extern const char* const kArtistQuery;

// Reads the current row of the artist query; the first column that cannot be
// read fails with the database layer's text.
Artist artist_from_row(const db::Statement& row);

// The reply object: 21 keys in field order, null for an absent value, active as a boolean.
Json artist_to_json(const Artist& artist);

}  // namespace nubo
