/*
 * Compares the version stored in the database with the number of steps given, and runs only the
 * steps in between. Equal versions return before any transaction opens, and a higher stored
 * version is refused before anything is written. Otherwise the steps, the new version number and
 * the commit follow in one transaction. Every DatabaseError on this path reaches the caller as a
 * MigrationError: guarded wraps the fixed actions, while the step loop has its own catch so that
 * it can name the step and its SQL.
 */
#include "database/migrations.hpp"

#include <optional>

#include "core/json_read.hpp"

namespace nubo::db {

namespace {

std::string sqlite_failure(std::string_view action, const DatabaseError& error) {
  return "SqliteFailure { action: " + debug_quoted(action) + ", code: " + std::to_string(error.code()) +
         ", message: " + debug_quoted(error.what()) + " }";
}

// `step` is the version number the step leads to, counted from 1, not its index in the span.
std::string step_failure(std::size_t step, std::string_view sql, const DatabaseError& error) {
  return "StepFailed { step: " + std::to_string(step) + ", sql: " + debug_quoted(sql) +
         ", code: " + std::to_string(error.code()) + ", message: " + debug_quoted(error.what()) + " }";
}

// Runs `action` and turns a database failure into the runner's debug form.
template <class Action>
void guarded(std::string_view name, Action&& action) {
  // Only DatabaseError is translated; any other exception passes through unchanged.
  try {
    action();
  } catch (const DatabaseError& error) {
    throw MigrationError(sqlite_failure(name, error));
  }
}

}  // namespace

// A database that never had its version set reads 0, so every step counts as pending. Failures
// leave here as DatabaseError; run_migrations adds the translation.
int schema_version(Connection& connection) {
  Statement statement = connection.prepare("PRAGMA user_version");
  if (!statement.step()) throw no_rows_error();
  return statement.int32(0);
}

void run_migrations(Connection& connection, std::span<const std::string_view> steps) {
  const int target = static_cast<int>(steps.size());
  int version = 0;
  guarded("read user_version", [&] { version = schema_version(connection); });
  if (version == target) return;
  if (version > target) {
    throw MigrationError("the library was written by a newer version of Nubo (schema " + std::to_string(version) +
                         "); this version knows schema " + std::to_string(target) + ". Update Nubo to open it");
  }

  // The optional lets the transaction begin inside the guarded lambda and still live until the end
  // of the function. An exception further down destroys it uncommitted, which undoes the steps
  // already run.
  std::optional<Transaction> transaction;
  guarded("begin transaction", [&] { transaction.emplace(connection, "BEGIN DEFERRED"); });
  // Step n sits at index n - 1. With version 5 and target 8 the loop runs indexes 5, 6 and 7 and
  // leaves the first five steps alone.
  for (int step = version + 1; step <= target; ++step) {
    const std::string_view sql = steps[static_cast<std::size_t>(step - 1)];
    try {
      connection.execute(sql);
    } catch (const DatabaseError& error) {
      throw MigrationError(step_failure(static_cast<std::size_t>(step), sql, error));
    }
  }
  guarded("set user_version", [&] { connection.execute("PRAGMA user_version = " + std::to_string(target)); });
  guarded("commit", [&] { transaction->commit(); });
}

}  // namespace nubo::db
