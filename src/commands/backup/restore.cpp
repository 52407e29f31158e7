#include "commands/backup/restore.hpp"

#include <sys/stat.h>

#include <optional>
#include <string>

#include "core/errors.hpp"
#include "core/replace_file.hpp"
#include "database/open_database.hpp"

namespace nubo {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail_restore(const std::string& cause) { throw CommandError("Failed to restore: " + cause); }

[[noreturn]] void fail_open(const std::string& context) {
  throw CommandError("Failed to open restored DB: " + context);
}

// Opens and migrates the copy where it lies, then closes it again.
void check_restored_copy(const fs::path& copy) {
  try {
    db::open_database(copy);
  } catch (const CommandError& error) {
    fail_open(error.what());
  }
}

// Journal files left beside a file with no open connection belong to the file
// being replaced; SQLite would otherwise replay them into the restored one.
void remove_stale_journals(const fs::path& target) {
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    std::error_code ignored;
    fs::remove(target.string() + suffix, ignored);
  }
}

// Keeps the replaced file's permissions on its successor.
void keep_mode(PendingFile& pending, const fs::path& target) {
  struct stat info;
  if (::stat(target.c_str(), &info) == 0) pending.set_mode(info.st_mode & 07777);
}

void release(db::Connection* live) {
  if (live == nullptr) return;
  try {
    live->execute("ROLLBACK");
  } catch (const CommandError&) {
    // Nothing was written in that transaction; closing the connection ends it too.
  }
}

}  // namespace

db::DatabaseHandle put_backup_in_place(const fs::path& backup, const fs::path& target, db::Connection* live,
                                       const std::function<void()>& before_swap) {
  remove_stale_pending_files(target);
  std::optional<PendingFile> pending;
  try {
    pending.emplace(target);
    pending->copy_from(backup);
    keep_mode(*pending, target);
  } catch (const CommandError& error) {
    fail_restore(error.what());
  }
  check_restored_copy(pending->temporary_path());
  if (before_swap) before_swap();

  if (live != nullptr) {
    try {
      live->execute("BEGIN EXCLUSIVE");
    } catch (const CommandError& error) {
      fail_restore(error.what());
    }
  } else {
    remove_stale_journals(target);
  }
  try {
    pending->commit();
  } catch (const CommandError& error) {
    release(live);
    fail_restore(error.what());
  }
  // The old connection now holds a file without a name; it only lets go.
  release(live);

  try {
    return db::open_database(target);
  } catch (const CommandError& error) {
    fail_open(error.what());
  }
}

}  // namespace nubo
