#pragma once
// Putting the backup file in place of the library database.

#include <filesystem>
#include <functional>

#include "database/database_handle.hpp"

namespace nubo {

// Replaces the database file `target` with a copy of `backup` and opens it
// (migrated, foreign keys on). The copy is made beside the target, opened and
// migrated there first, and only then renamed over it, so a failure at any
// step leaves the old file whole and `live` (the connection open on it, if
// any) working. `live` is held in an exclusive transaction across the rename
// so that no other connection writes to the old file meanwhile. Throws
// CommandError "Failed to restore: {}" or "Failed to open restored DB: {}".
// `before_swap` runs once the copy is whole and checked, right before the
// file is replaced: the long copy is over, only the short swap is left.
db::DatabaseHandle put_backup_in_place(const std::filesystem::path& backup, const std::filesystem::path& target,
                                       db::Connection* live, const std::function<void()>& before_swap = {});

}  // namespace nubo
