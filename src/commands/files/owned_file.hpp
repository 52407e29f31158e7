#pragma once
// Removing a file a `files` row named, only when the library owns it.

#include <string>

#include "database/sqlite.hpp"

namespace nubo {

// Whether any `files` row names the same place as `path` once both are
// normalised. A failed read counts as yes, so the file is kept.
bool file_path_referenced(db::Connection& conn, const std::string& path);

// Removes `path` when it is the library's own: a regular file (not a link,
// folder, pipe or device) whose real location lies inside `folder`'s real
// location, named by no `files` row. Anything else stays on disk, as does a
// file that cannot be removed.
void remove_owned_file(db::Connection& conn, const std::string& path, const std::string& folder);

}  // namespace nubo
