#include "commands/library/init_database.hpp"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "commands/settings/config_file.hpp"
#include "core/clock.hpp"
#include "core/given_paths.hpp"
#include "core/errors.hpp"
#include "core/own_files.hpp"
#include "database/open_database.hpp"

namespace nubo {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFailurePrefix = "Failed to initialize database: ";

// Any failure to look the entry up counts as absent: the open will create it.
bool entry_exists(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  return !error && fs::exists(status);
}

// True when the file passes the check. Damage of any kind (not a database,
// cannot be opened, a failed check) is false; a file another connection holds
// locked is healthy as far as we know, so that is an error instead, and the
// page does not offer to restore over it.
bool existing_file_is_healthy(const fs::path& path, std::chrono::milliseconds busy_timeout) {
  try {
    db::Connection connection = db::Connection::open(path, busy_timeout);
    db::Statement statement = connection.prepare("PRAGMA integrity_check");
    return integrity_check_ok(statement);
  } catch (const db::DatabaseError& error) {
    if (error.code() == SQLITE_BUSY || error.code() == SQLITE_LOCKED) {
      throw CommandError(std::string(kFailurePrefix) + "Failed to check database integrity: " + error.what());
    }
    return false;
  }
}

// An empty file is what SQLite would take for a new library.
bool holds_a_library(const fs::path& path) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  return error ? entry_exists(path) : size > 0;
}

// A library opens only from the folder the configuration names (set by setup
// or the settings), so a call cannot create a database anywhere else.
void require_configured_library(const fs::path& db_path) {
  if (db_path.empty()) return;  // a private database in memory: no file anywhere
  std::string library;
  try {
    library = read_config_file().library_path;
  } catch (const std::exception& error) {
    throw CommandError(std::string(kFailurePrefix) + "no library folder is set up yet (" + error.what() +
                       "); finish the setup first");
  }
  try {
    require_library_folder(db_path.parent_path().string(), library, "the library set up in Settings");
  } catch (const CommandError& error) {
    throw CommandError(kFailurePrefix + std::string(error.what()));
  }
}

}  // namespace

Json init_database_result_to_json(const InitDatabaseResult& result) {
  Json json = Json::object();
  json["ok"] = result.ok;
  json["corrupted"] = result.corrupted;
  json["missing"] = result.missing;
  return json;
}

void mark_interrupted_jobs(AppState& state, db::Connection& conn) {
  try {
    state.running_jobs->mark_others_interrupted(conn, now_rfc3339());
  } catch (const db::DatabaseError& error) {
    // The library still opens; the next opening tries again.
    std::fprintf(stderr, "Failed to mark interrupted jobs: %s\n", error.what());
  }
}

bool integrity_check_ok(db::Statement& statement) {
  if (!statement.step()) throw db::no_rows_error();
  return statement.text(0) == "ok";
}

std::optional<db::DatabaseHandle> check_and_open_library(const std::string& db_path,
                                                       std::chrono::milliseconds busy_timeout) {
  const fs::path path(db_path);
  if (entry_exists(path) && !existing_file_is_healthy(path, busy_timeout)) return std::nullopt;
  try {
    return db::open_database(path, busy_timeout);
  } catch (const LayeredError& error) {
    throw CommandError(kFailurePrefix + std::string(error.what()));
  }
}

void begin_early_opening(AppState& state, const std::string& db_path) {
  // Opening creates a library; a missing one is the page's to report.
  if (!holds_a_library(db_path)) return;
  state.early_opening.begin(db_path, [db_path, busy_timeout = state.busy_timeout] {
    return check_and_open_library(db_path, busy_timeout);
  });
}

InitDatabaseResult init_database(AppState& state, const std::string& db_path, const std::string& /*encryption_key*/,
                                 bool must_exist) {
  require_configured_library(db_path);
  if (must_exist && !holds_a_library(db_path)) return {false, false, true};
  std::optional<std::future<EarlyOpening::Opened>> early = state.early_opening.take(db_path);
  // The early work's failure is thrown here as the call's own would be.
  std::optional<db::DatabaseHandle> opened =
      early ? early->get() : check_and_open_library(db_path, state.busy_timeout);
  if (!opened) return {false, true};
  mark_interrupted_jobs(state, opened->conn);
  // The earlier connection stays in use until here; it closes under the lock.
  auto slot = state.db->lock();
  state.open_library_folder->set(opened->path.parent_path());
  note_open_library_database(opened->path);
  put_library(state, slot, std::move(opened));
  return {true, false};
}

void register_database_commands(CommandRegistry& registry) {
  registry.add({"init_database", {"dbPath", "encryptionKey", "mustExist"}, {"state"}, RunsOn::EventLoop,
                [](Invocation& call) {
                  const std::string db_path = call.args.text("dbPath");
                  const std::string encryption_key = call.args.text("encryptionKey");
                  const bool must_exist = call.args.optional_bool("mustExist").value_or(false);
                  return init_database_result_to_json(init_database(call.state, db_path, encryption_key, must_exist));
                }});
}

}  // namespace nubo
