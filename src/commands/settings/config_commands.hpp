#pragma once
// The configuration commands: read the record, save it, finish first-run setup.

#include <string>

#include "commands/settings/config_file.hpp"

namespace nubo {

// The stored record, or the defaults for the Documents folder when there is no file.
AppConfig load_config();

// Stores `config`, its database in its library folder. A library folder other
// than the stored one must pass library_folder_problem, whose text is the
// error; a failed write gives "Failed to save config: {}".
void save_config(const AppConfig& config);

// Points the record at the library folder `library_path` (database
// "<library_path>/.nubo.db") and marks setup complete, keeping the FFmpeg path.
// The folder must pass library_folder_problem, whose text is the error.
void complete_setup(const std::string& library_path);

}  // namespace nubo
