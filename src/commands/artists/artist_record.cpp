/*
 * Maps the Artist record to its columns, so that the generic database helpers can work on it
 * through one table.
 */
#include "commands/artists/artist_record.hpp"

namespace nubo {

namespace {

// Swapping two members such as bio and genres would still compile, since their types are the same.
constexpr db::Field<Artist> kArtistFields[] = {
    {"id", &Artist::id},
    {"name", &Artist::name},
    {"bio", &Artist::bio},
    {"genres", &Artist::genres},
    {"email", &Artist::email},
    {"phone", &Artist::phone},
    {"website", &Artist::website},
    {"instagram", &Artist::instagram},
    {"youtube_url", &Artist::youtube_url},
    {"spotify_url", &Artist::spotify_url},
    {"apple_music_url", &Artist::apple_music_url},
    {"label", &Artist::label},
    {"country", &Artist::country},
    {"city", &Artist::city},
    {"image_path", &Artist::image_path},
    {"active", &Artist::active},
    {"notes", &Artist::notes},
    {"created_date", &Artist::created_date},
    {"modified_date", &Artist::modified_date},
    {"created_by", &Artist::created_by},
    {"modified_by", &Artist::modified_by},
};

}  // namespace

// The header's extern declaration gives this constant external linkage; constexpr alone would keep
// it internal.
constexpr db::RecordTable<Artist> kArtistTable{"artists", kArtistFields};

}  // namespace nubo
