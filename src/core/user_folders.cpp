/*
 * Decides whether an absolute path lies in an admitted place. Paths picked during the run are kept
 * in one list behind a mutex, with their links already followed, and remembering, testing and
 * forgetting share it. The folder checks keep no state: a path must lie inside both as written and
 * after real_location, while for the system folders one matching form is enough.
 */
#include "core/user_folders.hpp"

#include <mutex>
#include <vector>

#include "core/path_text.hpp"
#include "core/paths.hpp"

namespace nubo {

namespace fs = std::filesystem;

namespace {

struct PickedPaths {
  std::mutex mutex;
  std::vector<fs::path> paths;
};

PickedPaths& picked_paths() {
  // A local static is built on first use, and the language makes that thread-safe, so the first
  // callers may race.
  static PickedPaths registry;
  return registry;
}

// The path with its links followed as far as it exists; as written when that fails.
fs::path real_location(const fs::path& path) {
  std::error_code error;
  fs::path real = fs::weakly_canonical(path, error);
  return error ? path.lexically_normal() : real;
}

std::optional<fs::path> named_folder(fs::path (*folder)()) {
  try {
    return folder();
  } catch (const std::exception&) {
    return std::nullopt;  // a folder that cannot be named admits nothing
  }
}

}  // namespace

void remember_picked_path(const fs::path& path) {
  if (!path.is_absolute()) return;
  PickedPaths& registry = picked_paths();
  const std::lock_guard lock(registry.mutex);
  // Stored resolved, so retargeting a link later does not carry the permission over to its new
  // target.
  registry.paths.push_back(real_location(path));
}

bool was_picked(const fs::path& path) {
  if (!path.is_absolute()) return false;
  const std::string real = real_location(path).string();
  PickedPaths& registry = picked_paths();
  const std::lock_guard lock(registry.mutex);
  for (const fs::path& picked : registry.paths) {
    if (lies_within(real, picked.string())) return true;
  }
  return false;
}

void forget_picked_paths() {
  PickedPaths& registry = picked_paths();
  const std::lock_guard lock(registry.mutex);
  registry.paths.clear();
}

bool within_folder(const fs::path& path, const fs::path& folder) {
  if (!path.is_absolute() || folder.empty()) return false;
  // The folder may be written through a link itself: with /home/a/docs linking to /data/docs, both
  // /home/a/docs/x and /data/docs/x pass this step.
  const bool as_written = lies_within(path.string(), folder.string()) ||
                          lies_within(path.string(), real_location(folder).string());
  return as_written && lies_within(real_location(path).string(), real_location(folder).string());
}

bool within_user_folders(const fs::path& path) {
  if (!path.is_absolute()) return false;
  std::vector<fs::path> folders;
  for (auto folder : {&app_data_dir, &documents_dir, &home_dir}) {
    if (const std::optional<fs::path> named = named_folder(folder)) {
      folders.push_back(*named);
      folders.push_back(real_location(*named));
    }
  }
  // Checked as written and with links followed: each must land in one of them.
  const auto inside_any = [&folders](const fs::path& candidate) {
    for (const fs::path& folder : folders) {
      if (lies_within(candidate.string(), folder.string())) return true;
    }
    return false;
  };
  return inside_any(path.lexically_normal()) && inside_any(real_location(path));
}

bool in_system_folder(const fs::path& path) {
  // A link /home/a/x leading to /etc/hosts is caught by its second form only.
  for (const fs::path& location : {path.lexically_normal(), real_location(path)}) {
    if (same_location(location.string(), "/")) return true;
    for (const char* system : {"/proc", "/sys", "/dev", "/etc", "/boot", "/run"}) {
      if (lies_within(location.string(), system)) return true;
    }
  }
  return false;
}

}  // namespace nubo
