#include "startup/startup.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>

#include "commands/backup/backup_copy.hpp"
#include "commands/backup/backup_scheduler.hpp"
#include "commands/library/init_database.hpp"
#include "commands/settings/config_file.hpp"
#include "commands/system/tab_state.hpp"
#include "core/errors.hpp"
#include "core/os_error.hpp"
#include "core/paths.hpp"
#include "core/replace_file.hpp"
#include "core/utf8.hpp"

namespace nubo {

namespace {

// The scheduler keeps its share of the slot for the life of the process. A
// fatal error there (a poisoned slot) ends this thread only.
void start_backup_scheduler(std::shared_ptr<DatabaseSlot> db, std::filesystem::path backups_folder, AppHandle& app) {
  try {
    // The share moves on into the loop, so the thread holds exactly one.
    std::thread([db = std::move(db), backups_folder = std::move(backups_folder), &app]() mutable {
      try {
        run_backup_scheduler(std::move(db), backups_folder, app);
      } catch (const FatalError& error) {
        std::fprintf(stderr, "fatal error in the backup scheduler: %s\n", error.what());
      }
    }).detach();
  } catch (const std::system_error&) {
    throw FatalError("failed to spawn thread");
  }
}

}  // namespace

void refresh_env_vars(const std::vector<std::string>& names) {
  for (const auto& name : names) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) continue;
    const std::string text(value);
    if (!utf8_error(text).empty()) continue;
    if (setenv(name.c_str(), text.c_str(), 1) != 0) {
      throw FatalError("failed to set environment variable " + name + ": " + os_error_text(errno));
    }
  }
}

void repair_path_variable() { refresh_env_vars({"PATH"}); }

namespace {

// Temporary files a killed save, backup or restore left behind; each clean-up
// is best effort, as a folder that cannot be read has nothing to clean.
void remove_stale_temporary_files(const std::filesystem::path& data_folder) {
  remove_stale_pending_files(data_folder / "config.json");
  remove_stale_pending_files(data_folder / "backups" / kBackupFileName);
  try {
    remove_stale_pending_files(tabs_state_file());
  } catch (const std::exception&) {
  }
  try {
    remove_stale_pending_files(read_config_file().database_path);
  } catch (const std::exception&) {
    // No readable configuration yet: no library whose copies could be left.
  }
}

}  // namespace

void setup_hook(AppState& state, AppHandle& app) {
  std::error_code error;
  const std::filesystem::path folder = app_data_dir();
  std::filesystem::create_directories(folder, error);
  if (error) throw CommandError(os_error_text(error));
  remove_stale_temporary_files(folder);
  start_backup_scheduler(state.db, folder / "backups", app);
}

void begin_library_opening(AppState& state) {
  AppConfig config;
  try {
    config = read_config_file();
  } catch (const std::exception&) {
    return;
  }
  // The page always names the database inside the library folder.
  if (config.setup_complete) begin_early_opening(state, config.library_path + "/.nubo.db");
}

}  // namespace nubo
