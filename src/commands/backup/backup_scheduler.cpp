/*
 * Runs timed backups on the calling thread. Each round reads the interval afresh, waits that long
 * and then copies the database if one is open by then. The scheduler itself takes the slot's lock
 * only for short reads and lets go of it before it sleeps. A setting that can't be read or parsed
 * turns into the default interval, so a bad value doesn't stop the loop.
 */
#include "commands/backup/backup_scheduler.hpp"

#include <cstdio>
#include <limits>
#include <thread>

#include "commands/backup/backup_copy.hpp"

namespace nubo {

namespace fs = std::filesystem;

namespace {

constexpr auto kSettingRecheck = std::chrono::seconds(60);

// N minutes as seconds; intervals too long to count wait for ever.
std::chrono::seconds minutes_to_wait(std::uint64_t minutes) {
  using Seconds = std::chrono::seconds;
  constexpr auto most = static_cast<std::uint64_t>(std::numeric_limits<Seconds::rep>::max()) / 60;
  return minutes > most ? Seconds::max() : Seconds(static_cast<Seconds::rep>(minutes * 60));
}

bool database_is_open(DatabaseSlot& db) { return db.lock()->has_value(); }

}  // namespace

std::uint64_t parse_backup_interval(const std::optional<std::string>& text) {
  if (!text) return kDefaultBackupMinutes;
  std::string_view digits = *text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return kDefaultBackupMinutes;
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return kDefaultBackupMinutes;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Checked before multiplying, because unsigned arithmetic would wrap silently:
    // 1844674407370955161 may take a final 5, which gives the 64-bit maximum, but a final 6 falls
    // back to the default.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return kDefaultBackupMinutes;
    value = value * 10 + digit;
  }
  return value;
}

std::uint64_t read_backup_interval(DatabaseSlot& db) {
  std::optional<std::string> stored;
  {
    auto slot = db.lock();
    if (!slot->has_value()) return kDefaultBackupMinutes;
    try {
      db::Statement query =
          (*slot)->conn.prepare("SELECT value FROM app_settings WHERE key = 'backup_interval_minutes'");
      if (query.step()) stored = query.text(0);
    } catch (const CommandError&) {
      return kDefaultBackupMinutes;
    }
  }
  return parse_backup_interval(stored);
}

void sleep_for_real(std::chrono::seconds duration) { std::this_thread::sleep_for(duration); }

void run_backup_scheduler(std::shared_ptr<DatabaseSlot> db, const fs::path& backups_folder, AppHandle& app,
                          const SchedulerSleep& sleep) {
  const fs::path destination = backups_folder / kBackupFileName;
  for (;;) {
    const std::uint64_t minutes = read_backup_interval(*db);
    if (minutes == 0) {
      sleep(kSettingRecheck);
      continue;
    }
    // A setting changed during this wait counts only from the next round on.
    sleep(minutes_to_wait(minutes));
    // The database may have been closed during the wait. With none open the interval reads as 30
    // minutes, so this path leads to another wait and can't spin.
    if (!database_is_open(*db)) continue;
    if (const auto error = run_backup(*db, destination, app)) {
      std::fprintf(stderr, "Scheduled backup failed: %s\n", error->c_str());
    }
  }
}

}  // namespace nubo
