#pragma once
// init_database: check an existing library file, open and migrate it, and
// install it as the shared connection.

#include <chrono>
#include <optional>
#include <string>

#include "contract/app_state.hpp"
#include "contract/command.hpp"
#include "core/json_read.hpp"
#include "database/sqlite.hpp"

namespace nubo {

// Only {ok}, {not ok, corrupted} and {not ok, missing} occur; other outcomes
// are errors.
struct InitDatabaseResult {
  bool ok = false;
  bool corrupted = false;
  bool missing = false;
};

// {"ok", "corrupted", "missing"} in that order.
Json init_database_result_to_json(const InitDatabaseResult& result);

// Runs the prepared "PRAGMA integrity_check" and answers whether its first
// value is exactly "ok"; throws DatabaseError when it gives no row or no text.
bool integrity_check_ok(db::Statement& statement);

// Marks the jobs stored as running that no export of this process runs as
// interrupted, on a library connection about to be installed. A failure is
// logged, never fatal to the opening.
void mark_interrupted_jobs(AppState& state, db::Connection& conn);

// A file that fails the integrity check is reported as corrupted and left
// alone; a busy or locked file is an error, not damage. With `must_exist`, a
// file that is absent or empty is reported as missing and nothing is created:
// a library the user had must not silently come back empty. Otherwise the
// opened database replaces the one in the slot. Errors: "Failed to initialize
// database: {}". The encryption key is accepted and not used.
InitDatabaseResult init_database(AppState& state, const std::string& db_path, const std::string& encryption_key,
                                 bool must_exist = false);

// The check and opening of init_database without installing the result: none
// when the file fails its check; errors as init_database's.
std::optional<db::DatabaseHandle> check_and_open_library(const std::string& db_path,
                                                       std::chrono::milliseconds busy_timeout);

// Begins init_database's check and opening of this file on a thread of its own,
// for the first init_database call on the same path to take.
void begin_early_opening(AppState& state, const std::string& db_path);

// The init_database row of the command table.
void register_database_commands(CommandRegistry& registry);

}  // namespace nubo
