/*
 * Guards an unlink with path, location and database checks, so that a doubt, a failed query
 * included, leaves the file on disk.
 */
#include "commands/files/owned_file.hpp"

#include <unistd.h>

#include "core/file_io.hpp"
#include "core/path_text.hpp"

namespace nubo {

bool file_path_referenced(db::Connection& conn, const std::string& path) {
  try {
    const auto place = normalised_components(path);
    auto statement = conn.prepare("SELECT file_path FROM files");
    while (statement.step()) {
      const auto other = statement.optional_text(0);
      if (other && normalised_components(*other) == place) return true;
    }
    return false;
  } catch (const db::DatabaseError&) {
    return true;
  }
}

void remove_owned_file(db::Connection& conn, const std::string& path, const std::string& folder) {
  // unlink stops at the first NUL, so such a path would delete a different, shorter name than the
  // one checked.
  if (path.find('\0') != std::string::npos) return;
  if (!is_regular_file_inside(path, folder)) return;
  if (file_path_referenced(conn, path)) return;
  ::unlink(path.c_str());
}

}  // namespace nubo
