#include "commands/artists/artist_commands.hpp"

#include "commands/artists/artist_image.hpp"
#include "core/clock.hpp"
#include "core/ids.hpp"
#include "database/set_list.hpp"

namespace nubo {

namespace {

constexpr const char* kAuthor = "nubo";

constexpr const char* kInsertSql =
    "INSERT INTO artists (id, name, bio, genres, email, phone, website, instagram, youtube_url, "
    "spotify_url, apple_music_url, label, country, city, active, notes, created_date, modified_date, "
    "created_by, modified_by) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, 1, "
    "?15, ?16, ?16, 'nubo', 'nubo')";

// Reads the optional texts in the order the command table gives their keys;
// update_artist reads "active" between "city" and "notes".
ArtistTexts read_artist_texts(const Args& args, std::optional<bool>* active_before_notes) {
  ArtistTexts texts;
  texts.bio = args.optional_text("bio");
  texts.genres = args.optional_text("genres");
  texts.email = args.optional_text("email");
  texts.phone = args.optional_text("phone");
  texts.website = args.optional_text("website");
  texts.instagram = args.optional_text("instagram");
  texts.youtube_url = args.optional_text("youtubeUrl");
  texts.spotify_url = args.optional_text("spotifyUrl");
  texts.apple_music_url = args.optional_text("appleMusicUrl");
  texts.label = args.optional_text("label");
  texts.country = args.optional_text("country");
  texts.city = args.optional_text("city");
  if (active_before_notes != nullptr) *active_before_notes = args.optional_bool("active");
  texts.notes = args.optional_text("notes");
  return texts;
}

Json artists_to_json(const std::vector<Artist>& artists) {
  Json list = Json::array();
  for (const Artist& artist : artists) list.push_back(artist_to_json(artist));
  return list;
}

}  // namespace

std::vector<Artist> list_artists(db::Connection& conn) {
  db::Statement statement = conn.prepare(std::string(kArtistQuery) + " ORDER BY name ASC");
  std::vector<Artist> artists;
  while (statement.step()) artists.push_back(artist_from_row(statement));
  return artists;
}

Artist read_artist(db::Connection& conn, const std::string& id) {
  db::Statement statement = conn.prepare(std::string(kArtistQuery) + " WHERE id = ?1");
  statement.bind(1, id);
  if (!statement.step()) throw db::no_rows_error();
  return artist_from_row(statement);
}

Artist insert_artist(db::Connection& conn, const std::string& name, const ArtistTexts& texts) {
  Artist artist;
  artist.id = new_id();
  const std::string now = now_rfc3339();
  conn.prepare(kInsertSql)
      .bind_all(artist.id, name, texts.bio, texts.genres, texts.email, texts.phone, texts.website,
                texts.instagram, texts.youtube_url, texts.spotify_url, texts.apple_music_url, texts.label,
                texts.country, texts.city, texts.notes, now)
      .run();
  artist.name = name;
  artist.bio = texts.bio;
  artist.genres = texts.genres;
  artist.email = texts.email;
  artist.phone = texts.phone;
  artist.website = texts.website;
  artist.instagram = texts.instagram;
  artist.youtube_url = texts.youtube_url;
  artist.spotify_url = texts.spotify_url;
  artist.apple_music_url = texts.apple_music_url;
  artist.label = texts.label;
  artist.country = texts.country;
  artist.city = texts.city;
  artist.active = true;
  artist.notes = texts.notes;
  artist.created_date = now;
  artist.modified_date = now;
  artist.created_by = kAuthor;
  artist.modified_by = kAuthor;
  return artist;
}

void update_artist_fields(db::Connection& conn, const std::string& id, const ArtistChanges& changes) {
  const std::string now = now_rfc3339();
  const ArtistTexts& texts = changes.texts;
  db::SetList set;
  set.add_if_given("name = ?", changes.name);
  set.add_if_given("bio = ?", texts.bio);
  set.add_if_given("genres = ?", texts.genres);
  set.add_if_given("email = ?", texts.email);
  set.add_if_given("phone = ?", texts.phone);
  set.add_if_given("website = ?", texts.website);
  set.add_if_given("instagram = ?", texts.instagram);
  set.add_if_given("youtube_url = ?", texts.youtube_url);
  set.add_if_given("spotify_url = ?", texts.spotify_url);
  set.add_if_given("apple_music_url = ?", texts.apple_music_url);
  set.add_if_given("label = ?", texts.label);
  set.add_if_given("country = ?", texts.country);
  set.add_if_given("city = ?", texts.city);
  set.add_if_given("notes = ?", texts.notes);
  if (changes.active) set.add("active = ?", std::int64_t{*changes.active ? 1 : 0});
  if (set.empty()) return;
  set.add("modified_date = ?", now);
  set.run(conn, "UPDATE artists SET {} WHERE id = ?", id);
}

void delete_artist_row(db::Connection& conn, const std::string& id) {
  conn.prepare("DELETE FROM artists WHERE id = ?1").bind(1, id).run();
}

void register_artists_commands(CommandRegistry& registry) {
  registry.add({"get_artists", {}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  return with_database(call.state, [](db::DatabaseHandle& h) {
                    return artists_to_json(list_artists(h.conn));
                  });
                }});
  registry.add({"get_artist", {"id"}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  const std::string id = call.args.text("id");
                  return with_database(call.state, [&](db::DatabaseHandle& h) {
                    return artist_to_json(read_artist(h.conn, id));
                  });
                }});
  registry.add({"create_artist",
                {"name", "bio", "genres", "email", "phone", "website", "instagram", "youtubeUrl", "spotifyUrl",
                 "appleMusicUrl", "label", "country", "city", "notes"},
                {"state"},
                RunsOn::EventLoop,
                [](Invocation& call) {
                  const std::string name = call.args.text("name");
                  const ArtistTexts texts = read_artist_texts(call.args, nullptr);
                  return with_database(call.state, [&](db::DatabaseHandle& h) {
                    return artist_to_json(insert_artist(h.conn, name, texts));
                  });
                }});
  registry.add({"update_artist",
                {"id", "name", "bio", "genres", "email", "phone", "website", "instagram", "youtubeUrl",
                 "spotifyUrl", "appleMusicUrl", "label", "country", "city", "active", "notes"},
                {"state"},
                RunsOn::EventLoop,
                [](Invocation& call) {
                  const std::string id = call.args.text("id");
                  ArtistChanges changes;
                  changes.name = call.args.optional_text("name");
                  changes.texts = read_artist_texts(call.args, &changes.active);
                  with_database(call.state, [&](db::DatabaseHandle& h) { update_artist_fields(h.conn, id, changes); });
                  return Json();
                }});
  registry.add({"delete_artist", {"id"}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  const std::string id = call.args.text("id");
                  with_database(call.state, [&](db::DatabaseHandle& h) { delete_artist_row(h.conn, id); });
                  return Json();
                }});
  registry.add({"save_artist_image",
                {"artistId", "artistName", "sourcePath", "libraryPath"},
                {"state"},
                RunsOn::EventLoop,
                [](Invocation& call) {
                  ArtistImageRequest request;
                  request.artist_id = call.args.text("artistId");
                  request.artist_name = call.args.text("artistName");
                  request.source_path = call.args.text("sourcePath");
                  request.library_path = call.args.text("libraryPath");
                  return Json(save_artist_image(call.state, request));
                }});
}

}  // namespace nubo
