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

// SQLite's online backup from the library's own connection, stepped under the
// database lock: writes made through that connection between steps update the
// copy as they commit instead of restarting it. When the slot's connection is
// replaced (another library opened, a restore), the copy starts again from the
// new one. Every touch of the backup, its end included, holds the lock, since
// a write through the source connection also writes into the copy.
class LibraryBackup {
 public:
  LibraryBackup(DatabaseSlot& slot, db::Connection& destination) : slot_(slot), destination_(destination) {
    auto guard = slot_.lock();
    if (!guard->has_value()) throw CommandError("Backup open failed: Database not initialized");
    start_from((*guard)->conn.raw());
  }
  LibraryBackup(const LibraryBackup&) = delete;
  LibraryBackup& operator=(const LibraryBackup&) = delete;
  ~LibraryBackup() {
    if (handle_ == nullptr) return;
    try {
      auto guard = slot_.lock();
      sqlite3_backup_finish(handle_);
    } catch (const FatalError&) {
      // A poisoned lock ends every later command; the copy is abandoned either way.
      sqlite3_backup_finish(handle_);
    }
  }

  // One step of `pages` pages; SQLite's result code.
  int step(int pages) {
    auto guard = slot_.lock();
    if (!guard->has_value()) return SQLITE_MISUSE;
    sqlite3* current = (*guard)->conn.raw();
    if (current != source_) {
      sqlite3_backup_finish(std::exchange(handle_, nullptr));
      start_from(current);
    }
    return sqlite3_backup_step(handle_, pages);
  }

  int finish() {
    auto guard = slot_.lock();
    return sqlite3_backup_finish(std::exchange(handle_, nullptr));
  }

 private:
  void start_from(sqlite3* source) {
    handle_ = sqlite3_backup_init(destination_.raw(), "main", source, "main");
    if (handle_ == nullptr) throw CommandError("Backup init failed: " + destination_.error_message());
    source_ = source;
  }

  DatabaseSlot& slot_;
  db::Connection& destination_;
  sqlite3* source_ = nullptr;
  sqlite3_backup* handle_ = nullptr;
};

void copy_all_pages(LibraryBackup& backup) {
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

void backup_database(DatabaseSlot& library, const fs::path& destination_path) {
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
    LibraryBackup backup(library, *destination);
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

std::optional<std::string> run_backup(DatabaseSlot& library, const fs::path& destination, AppHandle& app) {
  emit_backup_status(app, "running");
  try {
    backup_database(library, destination);
  } catch (const CommandError& error) {
    emit_backup_status(app, std::string("error:") + error.what());
    return std::string(error.what());
  }
  emit_backup_status(app, "done");
  return std::nullopt;
}

}  // namespace nubo
