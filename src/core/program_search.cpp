/*
 * Walks a colon-separated folder list from left to right and returns the first match, dropping
 * each entry from the front of the view once it is tried.
 */
#include "core/program_search.hpp"

#include <unistd.h>

#include <cstdlib>

namespace nubo {

namespace fs = std::filesystem;

namespace {

bool is_executable_file(const fs::path& candidate) {
  std::error_code error;
  // The error_code overload turns a missing or unreachable path into false instead of an
  // exception.
  return fs::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<fs::path> find_program(std::string_view name, std::string_view search_path) {
  while (true) {
    const auto colon = search_path.find(':');
    // Without a further colon, substr takes the whole remainder, so the last folder is tried
    // before the search ends.
    const fs::path folder(search_path.substr(0, colon));
    if (folder.is_absolute() && is_executable_file(folder / name)) return folder / name;
    if (colon == std::string_view::npos) return std::nullopt;
    search_path.remove_prefix(colon + 1);
  }
}

std::optional<fs::path> find_program_on_path(std::string_view name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  return find_program(name, path);
}

}  // namespace nubo
