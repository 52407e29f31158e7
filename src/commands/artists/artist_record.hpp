#pragma once
// The Artist record and its field table.

#include <optional>
#include <string>

#include "database/record_table.hpp"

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

// The 21 columns in record order; the reply object has them as keys, null for
// an absent value and active as a boolean.
extern const db::RecordTable<Artist> kArtistTable;

}  // namespace nubo
