#pragma once
// The artist commands of the address book.

#include <optional>
#include <string>
#include <vector>

#include "commands/artists/artist_record.hpp"
#include "contract/command.hpp"

namespace nubo {

// The optional text fields a create or an update may give, in column order.
struct ArtistTexts {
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
  std::optional<std::string> notes;
};

// What update_artist may change; absent means not given.
struct ArtistChanges {
  std::optional<std::string> name;
  ArtistTexts texts;
  std::optional<bool> active;
};

// Every artist, by name in byte order.
std::vector<Artist> list_artists(db::Connection& conn);
// One artist; "Query returned no rows" when no row has the id.
Artist read_artist(db::Connection& conn, const std::string& id);
// Inserts an active artist without a picture and answers it as built in memory.
Artist insert_artist(db::Connection& conn, const std::string& name, const ArtistTexts& texts);
// Changes the given fields and stamps modified_date; with nothing given no statement runs.
void update_artist_fields(db::Connection& conn, const std::string& id, const ArtistChanges& changes);
// Deletes by id; the foreign keys clear or remove what referred to the artist.
void delete_artist_row(db::Connection& conn, const std::string& id);

// get_artists, get_artist, create_artist, update_artist, delete_artist, save_artist_image.
void register_artists_commands(CommandRegistry& registry);

}  // namespace nubo
