#pragma once
// The artist commands of the address book.

#include <string>
#include <vector>

#include "commands/artists/artist_record.hpp"
#include "contract/command.hpp"

namespace nubo {

// Every artist, by name in byte order.
std::vector<Artist> list_artists(db::Connection& conn);
// One artist; "Query returned no rows" when no row has the id.
Artist read_artist(db::Connection& conn, const std::string& id);
// Inserts an active artist without a picture, its optional texts taken from
// `texts`, and answers it as built in memory.
Artist insert_artist(db::Connection& conn, const std::string& name, const Artist& texts);
// Changes the given fields and stamps modified_date; with nothing given no statement runs.
void update_artist_fields(db::Connection& conn, const std::string& id, db::Changes<Artist> changes);
// Deletes by id; the foreign keys clear or remove what referred to the artist.
void delete_artist_row(db::Connection& conn, const std::string& id);

// get_artists, get_artist, create_artist, update_artist, delete_artist, save_artist_image.
void register_artists_commands(CommandRegistry& registry);

}  // namespace nubo
