#pragma once
// Opens the library database, brings it to the current schema and turns on
// foreign keys: the shared connection's way in.

#include <chrono>
#include <filesystem>

#include "database/database_handle.hpp"

namespace nubo::db {

// Opens `path` (created when absent; always a plain file name), migrates it to
// the current schema and sets foreign_keys ON. Throws LayeredError whose text
// is "Failed to open database", "Migration failed: <debug form>" or
// "Failed to enable foreign keys"; the connection is closed on failure.
DatabaseHandle open_database(const std::filesystem::path& path,
                             std::chrono::milliseconds busy_timeout = kDefaultBusyTimeout);

}  // namespace nubo::db
