#pragma once

#include "contract/command.hpp"

namespace nubo {

// Adds get_project_metadata and set_project_metadata.
void register_project_metadata_commands(CommandRegistry& registry);

}  // namespace nubo
