#pragma once
// The open library database held in the shared slot.

#include <filesystem>

#include "database/sqlite.hpp"

namespace nubo::db {

struct DatabaseHandle {
  // The file as init_database was given it, or as a restore chose it; threads
  // that need their own connection open one on this path.
  std::filesystem::path path;
  Connection conn;
};

}  // namespace nubo::db
