#include "commands/artists/artist_record.hpp"

#include "core/json_optional.hpp"

namespace nubo {

const char* const kArtistQuery =
    "SELECT id, name, bio, genres, email, phone, website, instagram, youtube_url, spotify_url, "
    "apple_music_url, label, country, city, image_path, active, notes, created_date, modified_date, "
    "created_by, modified_by FROM artists";

Artist artist_from_row(const db::Statement& row) {
  Artist artist;
  artist.id = row.text(0);
  artist.name = row.text(1);
  artist.bio = row.optional_text(2);
  artist.genres = row.optional_text(3);
  artist.email = row.optional_text(4);
  artist.phone = row.optional_text(5);
  artist.website = row.optional_text(6);
  artist.instagram = row.optional_text(7);
  artist.youtube_url = row.optional_text(8);
  artist.spotify_url = row.optional_text(9);
  artist.apple_music_url = row.optional_text(10);
  artist.label = row.optional_text(11);
  artist.country = row.optional_text(12);
  artist.city = row.optional_text(13);
  artist.image_path = row.optional_text(14);
  artist.active = row.int32(15) != 0;
  artist.notes = row.optional_text(16);
  artist.created_date = row.text(17);
  artist.modified_date = row.text(18);
  artist.created_by = row.text(19);
  artist.modified_by = row.text(20);
  return artist;
}

Json artist_to_json(const Artist& artist) {
  Json json = Json::object();
  json["id"] = artist.id;
  json["name"] = artist.name;
  json["bio"] = json_or_null(artist.bio);
  json["genres"] = json_or_null(artist.genres);
  json["email"] = json_or_null(artist.email);
  json["phone"] = json_or_null(artist.phone);
  json["website"] = json_or_null(artist.website);
  json["instagram"] = json_or_null(artist.instagram);
  json["youtube_url"] = json_or_null(artist.youtube_url);
  json["spotify_url"] = json_or_null(artist.spotify_url);
  json["apple_music_url"] = json_or_null(artist.apple_music_url);
  json["label"] = json_or_null(artist.label);
  json["country"] = json_or_null(artist.country);
  json["city"] = json_or_null(artist.city);
  json["image_path"] = json_or_null(artist.image_path);
  json["active"] = artist.active;
  json["notes"] = json_or_null(artist.notes);
  json["created_date"] = artist.created_date;
  json["modified_date"] = artist.modified_date;
  json["created_by"] = artist.created_by;
  json["modified_by"] = artist.modified_by;
  return json;
}

}  // namespace nubo
