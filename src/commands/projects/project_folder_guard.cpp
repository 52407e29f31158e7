#include "commands/projects/project_folder_guard.hpp"

#include <algorithm>

namespace nubo {

namespace fs = std::filesystem;

namespace {

// Symbolic links in the existing part are resolved; the rest is normalised.
fs::path comparable(const fs::path& path) {
  std::error_code error;
  fs::path resolved = fs::weakly_canonical(path, error);
  if (error) resolved = path.lexically_normal();
  // "a/b/" and "a/b" name the same folder.
  if (!resolved.has_filename() && resolved.has_relative_path()) resolved = resolved.parent_path();
  return resolved;
}

// Whether `inner` has every component of `outer` and at least one more.
bool strictly_inside(const fs::path& inner, const fs::path& outer) {
  auto [outer_end, inner_at] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
  return outer_end == outer.end() && inner_at != inner.end();
}

}  // namespace

bool project_folder_is_own(const std::string& folder, const fs::path& projects_root,
                           const std::vector<std::string>& other_folders) {
  if (folder.empty() || folder.find('\0') != std::string::npos) return false;
  const fs::path own = comparable(folder);
  if (!strictly_inside(own, comparable(projects_root))) return false;
  return std::none_of(other_folders.begin(), other_folders.end(), [&](const std::string& other) {
    if (other.find('\0') != std::string::npos) return false;
    const fs::path theirs = comparable(other);
    return theirs == own || strictly_inside(theirs, own);
  });
}

}  // namespace nubo
