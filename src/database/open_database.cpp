/*
 * Turns a path into a ready DatabaseHandle in three stages: open the connection, migrate it,
 * enable foreign keys. Each stage has its own catch, which turns the lower layer's exception into
 * a LayeredError with that stage's text in front and the cause behind it. Only a connection that
 * passed all three is moved into the handle.
 */
#include "database/open_database.hpp"

#include <iostream>

#include "core/errors.hpp"
#include "database/migrations.hpp"
#include "database/schema.hpp"

namespace nubo::db {

namespace {

// Logs the runner's failure and gives the error the page sees.
LayeredError report_migration_error(const MigrationError& error) {
  std::cerr << "MIGRATION ERROR: " << error.what() << std::endl;
  return LayeredError(std::string("Migration failed: ") + error.what(), error.what());
}

}  // namespace

DatabaseHandle open_database(const std::filesystem::path& path, std::chrono::milliseconds busy_timeout) {
  // Declared outside the try blocks so that it outlives the first one; when a later stage throws,
  // leaving the function destroys it and closes the connection.
  std::optional<Connection> connection;
  try {
    connection.emplace(Connection::open(path, busy_timeout));
  } catch (const DatabaseError& error) {
    throw LayeredError("Failed to open database", error.what());
  }

  try {
    run_migrations(*connection, schema_steps());
  } catch (const MigrationError& error) {
    throw report_migration_error(error);
  }

  try {
    // SQLite keeps this setting per connection, not in the file, so it is needed at every open. It
    // also has no effect inside a transaction, so it has to come after the migration has
    // committed. Without it the ON DELETE rules of the schema would not act.
    connection->execute("PRAGMA foreign_keys = ON");
  } catch (const DatabaseError& error) {
    throw LayeredError("Failed to enable foreign keys", error.what());
  }
  return DatabaseHandle{path, std::move(*connection)};
}

}  // namespace nubo::db
