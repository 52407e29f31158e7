#pragma once
// Rows of the tab state and desktop commands.

#include "contract/command.hpp"

namespace nubo {

// load_tabs_state, save_tabs_state, open_file, quit_application.
void register_desktop_commands(CommandRegistry& registry);

}  // namespace nubo
