#pragma once
// The page's backup commands: where the backup is, a backup now, and a restore.

#include <filesystem>
#include <optional>
#include <string>

#include "contract/app_handle.hpp"
#include "contract/app_state.hpp"
#include "contract/command.hpp"
#include "core/json_read.hpp"

namespace nubo {

struct BackupInfo {
  std::string backup_path;
  bool exists = false;
  // Local time, "%Y-%m-%d %H:%M:%S"; absent when there is no file.
  std::optional<std::string> modified;
};

Json to_json(const BackupInfo& info);

// Where the backup file is and when it was last written.
BackupInfo get_backup_info();

// Starts a copy of the open database in the background and returns at once;
// its progress arrives as "backup:status" events. Throws "Database not
// initialized" when no database is open.
void trigger_backup(AppState& state, AppHandle& app);

// Puts the backup file in place of the open database (or, with none open, of
// the library's ".nubo.db" named by the configuration) and opens it in the
// slot. Gives the restored file's path. "No backup found" without a backup.
std::filesystem::path restore_from_backup(AppState& state);

// get_backup_info, trigger_backup, restore_from_backup.
void register_backup_commands(CommandRegistry& registry);

}  // namespace nubo
