#pragma once
// Registration of the configuration and application-settings commands.

#include "contract/command.hpp"

namespace nubo {

// load_config, save_config, complete_setup, get_app_settings, set_app_setting.
void register_settings_commands(CommandRegistry& registry);

}  // namespace nubo
