#pragma once
// Changing tracks: create (with an optional master), update, delete, reorder.

#include <string>
#include <vector>

#include "commands/tracks/track_inputs.hpp"
#include "commands/tracks/track_record.hpp"

namespace nubo::tracks {

// Adds the track at the end of its project's order and imports its master
// when one is named. The reply is built from the input, not read back.
Track create_track(db::Connection& conn, const CreateTrackInput& input);

// Imports a new master when named, then changes the fields given; with no
// field given nothing else runs and modified_date stays.
void update_track(db::Connection& conn, const UpdateTrackInput& input);

// Deletes the track (its rows go by cascade), then removes its stored master
// file when that lies in the project's "tracks" folder and no other row names it.
void delete_track(db::Connection& conn, const std::string& id);

// Writes each item's order index and track number, in list order.
void reorder_tracks(db::Connection& conn, const std::vector<ReorderItem>& items);

}  // namespace nubo::tracks
