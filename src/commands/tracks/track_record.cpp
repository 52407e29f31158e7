/*
 * Maps the Track struct to its columns, so that reading, inserting, updating and JSON writing work
 * from one description. Entries without an SQL expression name columns of `tracks`; the others are
 * read through joins with projects, artists and files.
 */
#include "commands/tracks/track_record.hpp"

namespace nubo::tracks {

namespace {

using db::FieldRule;

// `artist` is the linked artist's name, or the featuring_artists text when there is none; it is
// NULL only if both are.
constexpr db::Field<Track> kFields[] = {
    {"id", &Track::id},
    {"project_id", &Track::project_id},
    {"project_name", &Track::project_name, "p.name as project_name", FieldRule::NullReadsEmpty},
    {"title", &Track::title},
    {"track_number", &Track::track_number},
    {"disc_number", &Track::disc_number},
    {"primary_artist_id", &Track::primary_artist_id},
    {"artist", &Track::artist, "COALESCE(a.name, t.featuring_artists) as artist"},
    {"featuring_artists", &Track::featuring_artists},
    {"master_file_id", &Track::master_file_id},
    {"master_file_path", &Track::master_file_path, "f.file_path as master_file_path"},
    {"master_filename", &Track::master_filename, "f.filename as master_filename"},
    {"isrc", &Track::isrc},
    {"iswc", &Track::iswc},
    {"album", &Track::album},
    {"genre", &Track::genre},
    {"year", &Track::year},
    {"composer", &Track::composer},
    {"lyricist", &Track::lyricist},
    {"publisher", &Track::publisher},
    {"label", &Track::label},
    {"copyright", &Track::copyright},
    {"bpm", &Track::bpm},
    {"key", &Track::key},
    {"explicit", &Track::is_explicit},
    {"notes", &Track::notes},
    {"order_index", &Track::order_index},
    {"created_date", &Track::created_date},
    {"modified_date", &Track::modified_date},
    {"created_by", &Track::created_by},
    {"modified_by", &Track::modified_by},
    {"duration_seconds", &Track::duration_seconds, "f.duration_seconds"},
    {"sample_rate", &Track::sample_rate, "f.sample_rate"},
    {"bit_depth", &Track::bit_depth, "f.bit_depth"},
    {"channels", &Track::channels, "f.channels"},
};

}  // namespace

// The plain join leaves out a track whose project row is absent. The left joins keep tracks
// without an artist or master, with the joined columns NULL.
constexpr db::RecordTable<Track> kTrackTable{"tracks", kFields, "t",
                                             "JOIN projects p ON p.id = t.project_id "
                                             "LEFT JOIN artists a ON a.id = t.primary_artist_id "
                                             "LEFT JOIN files f ON f.id = t.master_file_id"};

// Built at program start from the constexpr table above, so static initialisers in other source
// files must not depend on it.
const std::string kTrackQuery = db::select_sql(kTrackTable);

}  // namespace nubo::tracks
