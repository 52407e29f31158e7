#pragma once
// Reading tracks: of one project in running order, of the whole library, or one by id.

#include <string>
#include <vector>

#include "commands/tracks/track_record.hpp"

namespace nubo::tracks {

// The JSON array of the project's tracks by order index, then track number
// with unnumbered ones last; written row by row, the same text as a list of
// the tracks' JSON objects.
std::string get_tracks_json(db::Connection& conn, const std::string& project_id);

// Every track, by project name (byte order), then as get_tracks.
std::string get_all_tracks_json(db::Connection& conn);

// One track; "Query returned no rows" when no track has that id.
Track get_track(db::Connection& conn, const std::string& id);

}  // namespace nubo::tracks
