#pragma once
// The one table of page commands; each domain adds its own rows.

#include "contract/command.hpp"

namespace nubo {

// Every command of the program.
CommandRegistry build_command_registry();

}  // namespace nubo
