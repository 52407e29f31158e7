#include "commands/settings/config_commands.hpp"

#include <optional>

#include "core/errors.hpp"
#include "core/given_paths.hpp"
#include "core/utf8.hpp"

namespace nubo {

AppConfig load_config() { return load_config_or_defaults(); }

namespace {

std::string database_path_in(const std::string& library_path) {
  return path_text(std::filesystem::path(library_path) / ".nubo.db");
}

std::optional<std::string> stored_library_folder() {
  try {
    return read_config_file().library_path;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void require_library_folder_allowed(const std::string& library_path) {
  if (const std::optional<std::string> problem = library_folder_problem(library_path)) throw CommandError(*problem);
}

}  // namespace

void save_config(const AppConfig& given) {
  // As the settings page does: a folder already stored is not checked again.
  if (given.library_path != stored_library_folder()) require_library_folder_allowed(given.library_path);
  AppConfig config = given;
  config.database_path = database_path_in(config.library_path);
  try {
    write_config_file(config);
  } catch (const LayeredError& error) {
    throw CommandError(std::string("Failed to save config: ") + error.what());
  }
}

void complete_setup(const std::string& library_path) {
  require_library_folder_allowed(library_path);
  // One read-modify-write under the config lock, so an FFmpeg path stored by
  // the installer meanwhile is not lost.
  update_or_create_config([&](AppConfig& config) {
    config.library_path = library_path;
    config.database_path = database_path_in(library_path);
    config.setup_complete = true;
  });
}

}  // namespace nubo
