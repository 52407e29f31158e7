#include "commands/backup/backup_copy.hpp"

#include <chrono>
#include <system_error>
#include <thread>
#include <utility>

#include "core/errors.hpp"
#include "core/os_error.hpp"
#include "core/paths.hpp"
#include "core/replace_file.hpp"
#include "database/sqlite.hpp"

namespace nubo {

namespace fs = std::filesystem;

namespace {

constexpr int kPagesPerStep = 100;
constexpr auto kPauseBetweenSteps = std::chrono::milliseconds(5);

// An sqlite3_backup, finished when dropped. Must be dropped before either of
// its connections.
class OnlineBackup {
 public:
  static OnlineBackup start(db::Connection& destination, db::Connection& source) {
    sqlite3_backup* handle = sqlite3_backup_init(destination.raw(), "main", source.raw(), "main");
    if (handle == nullptr) throw CommandError("Backup init failed: " + destination.error_message());
    return OnlineBackup(handle);
  }
  OnlineBackup(OnlineBackup&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  OnlineBackup& operator=(OnlineBackup&&) = delete;
  OnlineBackup(const OnlineBackup&) = delete;
  OnlineBackup& operator=(const OnlineBackup&) = delete;
  ~OnlineBackup() {
    if (handle_ != nullptr) sqlite3_backup_finish(handle_);
  }

  int step(int pages) { return sqlite3_backup_step(handle_, pages); }
  int finish() { return sqlite3_backup_finish(std::exchange(handle_, nullptr)); }

 private:
  explicit OnlineBackup(sqlite3_backup* handle) noexcept : handle_(handle) {}
  sqlite3_backup* handle_ = nullptr;
};

void copy_all_pages(OnlineBackup& backup) {
  for (;;) {
    const int rc = backup.step(kPagesPerStep);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_OK && rc != SQLITE_BUSY && rc != SQLITE_LOCKED) {
      throw CommandError(std::string("Backup run failed: ") + sqlite3_errstr(rc));
    }
    std::this_thread::sleep_for(kPauseBetweenSteps);
  }
  const int rc = backup.finish();
  if (rc != SQLITE_OK) throw CommandError(std::string("Backup run failed: ") + sqlite3_errstr(rc));
}

void emit_backup_status(AppHandle& app, const std::string& status) {
  try {
    app.emit(kBackupStatusEvent, Json(status));
  } catch (const std::exception&) {
    // The page missing one status line changes nothing about the copy.
  }
}

}  // namespace

fs::path backup_file_path() {
  try {
    return app_data_dir() / "backups" / kBackupFileName;
  } catch (const CommandError&) {
    throw CommandError("Cannot get app data dir: unknown path");
  }
}

void backup_database(const fs::path& source_path, const fs::path& destination_path) {
  std::optional<db::Connection> source;
  try {
    source.emplace(db::Connection::open_existing(source_path));
  } catch (const db::DatabaseError& error) {
    throw CommandError(std::string("Backup open failed: ") + error.what());
  }

  if (destination_path.has_parent_path()) {
    std::error_code error;
    fs::create_directories(destination_path.parent_path(), error);
    if (error) throw CommandError(os_error_text(error));
  }

  // The copy goes to a fresh file that replaces the backup only when complete:
  // a damaged backup file can still be replaced, and a failed copy keeps it.
  remove_stale_pending_files(destination_path);
  std::optional<PendingFile> pending;
  std::optional<db::Connection> destination;
  try {
    pending.emplace(destination_path);
    destination.emplace(db::Connection::open(pending->temporary_path()));
  } catch (const CommandError& error) {
    throw CommandError(std::string("Backup dest failed: ") + error.what());
  }

  {
    OnlineBackup backup = OnlineBackup::start(*destination, *source);
    copy_all_pages(backup);
  }
  // SQLite's file locks belong to the process; the connection goes before the
  // file's own descriptor is closed.
  destination.reset();
  try {
    pending->commit();
  } catch (const CommandError& error) {
    throw CommandError(std::string("Backup dest failed: ") + error.what());
  }
}

std::optional<std::string> run_backup(const fs::path& source, const fs::path& destination, AppHandle& app) {
  emit_backup_status(app, "running");
  try {
    backup_database(source, destination);
  } catch (const CommandError& error) {
    emit_backup_status(app, std::string("error:") + error.what());
    return std::string(error.what());
  }
  emit_backup_status(app, "done");
  return std::nullopt;
}

}  // namespace nubo
