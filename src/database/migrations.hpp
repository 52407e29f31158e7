#pragma once
// The schema-migration runner: PRAGMA user_version counts the steps applied.

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "database/sqlite.hpp"

namespace nubo::db {

// Why a migration did not complete. `what()` is the debug form, which names
// the kind of failure with its fields (for a failed step: the step's whole
// text and SQLite's code and message).
class MigrationError : public std::runtime_error {
 public:
  explicit MigrationError(const std::string& debug_form) : std::runtime_error(debug_form) {}
};

// The schema version stored in the file header.
int schema_version(Connection& connection);

// Brings the database to version steps.size(): runs the pending steps in one
// "BEGIN DEFERRED" transaction and sets user_version before COMMIT; rolls all
// of them back at the first failure; refuses a database that is further ahead.
void run_migrations(Connection& connection, std::span<const std::string_view> steps);

}  // namespace nubo::db
