/*
 * Stores and serves artist records: the free functions each run one database operation on an open
 * connection, and the command handlers call them for the page. A handler reads its arguments
 * first, then enters the database through a callback, by read_database for reads and with_database
 * for writes. Optional fields travel in a db::Changes<Artist>, which serves both as the set of
 * columns to update and as the source of a new record's texts.
 */
#include "commands/artists/artist_commands.hpp"

#include "commands/artists/artist_image.hpp"
#include "core/clock.hpp"

namespace nubo {

namespace {

// Reads the optional fields in the order the command table gives their keys;
// update_artist reads "active" between "city" and "notes".
void read_artist_fields(const Args& args, db::Changes<Artist>& fields, bool with_active) {
  // An absent optional does not count as a change: update_artist called with just "id" and "city"
  // leaves the stored bio alone.
  fields.give(&Artist::bio, args.optional_text("bio"));
  fields.give(&Artist::genres, args.optional_text("genres"));
  fields.give(&Artist::email, args.optional_text("email"));
  fields.give(&Artist::phone, args.optional_text("phone"));
  fields.give(&Artist::website, args.optional_text("website"));
  fields.give(&Artist::instagram, args.optional_text("instagram"));
  // Argument keys differ from the column names used in replies: the page sends "youtubeUrl" and
  // gets back "youtube_url".
  fields.give(&Artist::youtube_url, args.optional_text("youtubeUrl"));
  fields.give(&Artist::spotify_url, args.optional_text("spotifyUrl"));
  fields.give(&Artist::apple_music_url, args.optional_text("appleMusicUrl"));
  fields.give(&Artist::label, args.optional_text("label"));
  fields.give(&Artist::country, args.optional_text("country"));
  fields.give(&Artist::city, args.optional_text("city"));
  if (with_active) fields.give(&Artist::active, args.optional_bool("active"));
  fields.give(&Artist::notes, args.optional_text("notes"));
}

}  // namespace

std::vector<Artist> list_artists(db::Connection& conn) {
  // Byte order puts "Zed" before "ana", since Z is 0x5A and a is 0x61. Rows with equal names have
  // no fixed order among themselves.
  return db::select_records(conn, kArtistTable, "ORDER BY name ASC");
}

Artist read_artist(db::Connection& conn, const std::string& id) {
  return db::select_record(conn, kArtistTable, "WHERE id = ?1", id);
}

Artist insert_artist(db::Connection& conn, const std::string& name, const Artist& texts) {
  Artist artist = texts;
  // The stamp follows the copy, because copying `texts` afterwards would overwrite it.
  db::stamp_created(artist, now_rfc3339());
  artist.name = name;
  // Whatever `texts` holds for name, picture and active flag is overridden. The picture path is
  // set later by save_artist_image, once a file has been copied.
  artist.image_path.reset();
  artist.active = true;
  // The record must be complete by now: the caller gets this same object without a second read, so
  // a later change would make the reply differ from the row.
  db::insert_record(conn, kArtistTable, artist);
  return artist;
}

void update_artist_fields(db::Connection& conn, const std::string& id, db::Changes<Artist> changes) {
  db::update_stamped(conn, id, std::move(changes), now_rfc3339());
}

void delete_artist_row(db::Connection& conn, const std::string& id) {
  db::delete_record(conn, kArtistTable, id);
}

void register_artists_commands(CommandRegistry& registry) {
  registry.add({"get_artists", {}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  return read_database(call.state, [](db::DatabaseHandle& h) {
                    return db::records_json(list_artists(h.conn), kArtistTable);
                  });
                }, Lane::Beside});
  registry.add({"get_artist", {"id"}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  const std::string id = call.args.text("id");
                  return read_database(call.state, [&](db::DatabaseHandle& h) {
                    return db::record_json(read_artist(h.conn, id), kArtistTable);
                  });
                }, Lane::Beside});
  registry.add({"create_artist",
                {"name", "bio", "genres", "email", "phone", "website", "instagram", "youtubeUrl", "spotifyUrl",
                 "appleMusicUrl", "label", "country", "city", "notes"},
                {"state"},
                RunsOn::EventLoop,
                [](Invocation& call) {
                  const std::string name = call.args.text("name");
                  // No update runs from this object: values() hands over an Artist carrying the
                  // given texts, which insert_artist copies.
                  db::Changes<Artist> texts(kArtistTable);
                  read_artist_fields(call.args, texts, false);
                  return with_database(call.state, [&](db::DatabaseHandle& h) {
                    return db::record_json(insert_artist(h.conn, name, texts.values()), kArtistTable);
                  });
                }});
  registry.add({"update_artist",
                {"id", "name", "bio", "genres", "email", "phone", "website", "instagram", "youtubeUrl",
                 "spotifyUrl", "appleMusicUrl", "label", "country", "city", "active", "notes"},
                {"state"},
                RunsOn::EventLoop,
                [](Invocation& call) {
                  const std::string id = call.args.text("id");
                  db::Changes<Artist> changes(kArtistTable);
                  // Optional here but required in create_artist, so an edit that leaves the name
                  // alone can omit it.
                  changes.give(&Artist::name, call.args.optional_text("name"));
                  read_artist_fields(call.args, changes, true);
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
                  // There is no with_database around this call: save_artist_image enters the
                  // database itself, before and after copying the file, so it takes the state and
                  // not a connection.
                  return Json(save_artist_image(call.state, request));
                }});
}

}  // namespace nubo
