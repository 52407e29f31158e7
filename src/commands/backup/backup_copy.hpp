#pragma once
// One copy of the library database into the backup file, announced to the page
// with "backup:status" events.

#include <filesystem>
#include <optional>
#include <string>

#include "contract/app_handle.hpp"
#include "contract/app_state.hpp"

namespace nubo {

inline constexpr const char* kBackupStatusEvent = "backup:status";
inline constexpr const char* kBackupFileName = "nubo_backup.db";

// <application data folder>/backups/nubo_backup.db. Creates nothing; throws
// CommandError "Cannot get app data dir: unknown path" when the folder has no path.
std::filesystem::path backup_file_path();

// Copies the library open in `library` into `destination` with SQLite's online
// backup from the library's own connection, 100 pages a step under the
// database lock with a short pause between steps, then renames the finished
// copy over `destination`. Writes made through that connection meanwhile are
// carried into the copy. A failed copy leaves the destination as it was.
// Throws CommandError.
void backup_database(DatabaseSlot& library, const std::filesystem::path& destination);

// Emits "running", copies, then emits "done" or "error:<text>". Gives the error
// text of a failed copy, nullopt on success.
std::optional<std::string> run_backup(DatabaseSlot& library, const std::filesystem::path& destination,
                                      AppHandle& app);

}  // namespace nubo
