#include "core/given_paths.hpp"

#include <sys/stat.h>

#include "core/errors.hpp"
#include "core/path_text.hpp"
#include "core/user_folders.hpp"

namespace nubo {

namespace fs = std::filesystem;

namespace {

std::string quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

bool user_may_reach(const fs::path& path) {
  return !in_system_folder(path) && (within_user_folders(path) || was_picked(path));
}

bool same_place(const fs::path& a, const fs::path& b) {
  if (same_location(a.string(), b.string())) return true;
  std::error_code error_a, error_b;
  const fs::path real_a = fs::weakly_canonical(a, error_a), real_b = fs::weakly_canonical(b, error_b);
  return !error_a && !error_b && real_a == real_b;
}

}  // namespace

void require_copy_source(const fs::path& path, std::string_view what) {
  const std::string subject = std::string(what) + " " + quoted(path);
  if (!path.is_absolute()) throw CommandError(subject + " is not a full path; choose the file again.");
  if (in_system_folder(path)) throw CommandError(subject + " is a system file; Nubo copies only your own files.");
  if (!within_user_folders(path) && !was_picked(path)) {
    throw CommandError(subject +
                       " is outside the folders Nubo may use (your home folder); choose it with the file picker.");
  }
  struct stat status {};
  // A missing file is left to the copy, which names the cause.
  if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    throw CommandError(subject + " is not a regular file (a folder, pipe or device); choose a file.");
  }
}

void require_write_target(const fs::path& path) {
  if (!path.is_absolute() || !user_may_reach(path)) {
    throw CommandError("cannot write " + quoted(path) +
                       ": it is outside the folders Nubo may use (your home folder); choose the file in the save "
                       "dialog.");
  }
}

std::optional<std::string> library_folder_problem(const std::string& path) {
  if (path.find_first_not_of(" \t\r\n") == std::string::npos) return "The library folder cannot be empty.";
  const fs::path folder(path);
  if (!folder.is_absolute() || in_system_folder(folder) || !within_user_folders(folder)) {
    return "The library folder \"" + path + "\" is outside the folders Nubo may use (your home folder).";
  }
  std::error_code error;
  if (!fs::is_directory(folder, error)) return "The library folder \"" + path + "\" is not an existing folder.";
  return std::nullopt;
}

void require_library_folder(const std::string& given, const fs::path& library) {
  if (library.empty() || !same_place(given, library)) {
    throw CommandError("The library folder \"" + given + "\" is not the open library \"" + library.string() +
                       "\"; reload Nubo and try again.");
  }
}

}  // namespace nubo
