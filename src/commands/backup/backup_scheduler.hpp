#pragma once
// The timed backup: a thread that copies the open library into the backup
// folder every "backup_interval_minutes" minutes, for the life of the process.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "contract/app_handle.hpp"
#include "contract/app_state.hpp"

namespace nubo {

inline constexpr std::uint64_t kDefaultBackupMinutes = 30;

// Minutes from the stored setting: an optional "+" and ASCII digits that fit in
// 64 bits; anything else (and no setting at all) gives 30. 0 turns timed
// backups off.
std::uint64_t parse_backup_interval(const std::optional<std::string>& text);

// The interval stored in the open database, read under the slot's lock; 30
// when no database is open or the read fails in any way.
std::uint64_t read_backup_interval(DatabaseSlot& db);

// How the scheduler waits; tests pass one that does not take minutes.
using SchedulerSleep = std::function<void(std::chrono::seconds)>;

void sleep_for_real(std::chrono::seconds duration);

// Loops for ever: read the interval, wait, copy the open database (if any) to
// <backups_folder>/nubo_backup.db. With timed backups off it reads the setting
// again every minute. `app` must outlive the loop. Throws only what `sleep`
// throws, or FatalError for a poisoned slot.
[[noreturn]] void run_backup_scheduler(std::shared_ptr<DatabaseSlot> db, const std::filesystem::path& backups_folder,
                                       AppHandle& app, const SchedulerSleep& sleep = sleep_for_real);

}  // namespace nubo
