#pragma once

#include "contract/command.hpp"

namespace nubo {

// Adds the track commands: the three reads, the four edits and get_master_file_info.
void register_tracks_commands(CommandRegistry& registry);

}  // namespace nubo
