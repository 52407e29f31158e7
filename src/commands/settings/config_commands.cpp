#include "commands/settings/config_commands.hpp"

#include "core/errors.hpp"
#include "core/utf8.hpp"

namespace nubo {

AppConfig load_config() { return load_config_or_defaults(); }

void save_config(const AppConfig& config) {
  try {
    write_config_file(config);
  } catch (const LayeredError& error) {
    throw CommandError(std::string("Failed to save config: ") + error.what());
  }
}

void complete_setup(const std::string& library_path) {
  // One read-modify-write under the config lock, so an FFmpeg path stored by
  // the installer meanwhile is not lost.
  update_or_create_config([&](AppConfig& config) {
    config.library_path = library_path;
    config.database_path = path_text(std::filesystem::path(library_path) / ".nubo.db");
    config.setup_complete = true;
  });
}

}  // namespace nubo
