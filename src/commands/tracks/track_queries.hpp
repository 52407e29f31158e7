#pragma once
// Reading tracks: of one project in running order, of the whole library, or one by id.

#include <string>
#include <vector>

#include "commands/tracks/track_record.hpp"

namespace nubo::tracks {

// The project's tracks by order index, then track number with unnumbered ones last.
std::vector<Track> get_tracks(db::Connection& conn, const std::string& project_id);

// Every track, by project name (byte order), then as get_tracks.
std::vector<Track> get_all_tracks(db::Connection& conn);

// One track; "Query returned no rows" when no track has that id.
Track get_track(db::Connection& conn, const std::string& id);

// A list of tracks as a JSON array.
Json tracks_to_json(const std::vector<Track>& tracks);

}  // namespace nubo::tracks
