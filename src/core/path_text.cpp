/*
 * Splits paths at '/' as plain text and compares them component by component. The location tests
 * all go through normalised_components, which reads the process's working folder only for a path
 * that does not start with '/'. Their answers for relative paths therefore change when that folder
 * does.
 */
#include "core/path_text.hpp"

#include <algorithm>
#include <filesystem>

namespace nubo {

namespace {

// Empty pieces are kept, so "/x/" gives "", "x" and "", and callers skip them. The views point
// into the caller's text and must not outlive it.
std::vector<std::string_view> split_components(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string working_folder() {
  std::error_code ignored;
  return std::filesystem::current_path(ignored).string();
}

}  // namespace

std::string last_component(std::string_view path) {
  std::string_view last;
  for (const std::string_view part : split_components(path)) {
    if (!part.empty() && part != ".") last = part;
  }
  return last == ".." ? std::string() : std::string(last);
}

std::optional<std::string> name_extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // ".." needs its own test because its last dot is at position 1, not 0. "a.tar.gz" gives "gz",
  // and "a." gives an empty extension instead of none.
  if (dot == std::string_view::npos || dot == 0 || name == "..") return std::nullopt;
  return std::string(name.substr(dot + 1));
}

std::string name_stem(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name == "..") return std::string(name);
  return std::string(name.substr(0, dot));
}

std::vector<std::string> normalised_components(std::string_view path) {
  // Declared outside the branch because `path`, and the views split from it, may point into this
  // string until the loop ends.
  std::string absolute;
  if (path.empty() || path.front() != '/') {
    absolute = working_folder() + "/" + std::string(path);
    path = absolute;
  }
  std::vector<std::string> components;
  for (const std::string_view part : split_components(path)) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!components.empty()) components.pop_back();  // ".." at the root stays at the root
      continue;
    }
    components.emplace_back(part);
  }
  return components;
}

bool same_location(std::string_view a, std::string_view b) {
  return normalised_components(a) == normalised_components(b);
}

bool lies_within(std::string_view path, std::string_view folder) {
  const auto inner = normalised_components(path);
  const auto outer = normalised_components(folder);
  // Whole components are compared, so "/a/bc" does not lie within "/a/b". The size test comes
  // first because std::equal would otherwise read past the end of a shorter `inner`.
  return inner.size() >= outer.size() && std::equal(outer.begin(), outer.end(), inner.begin());
}

bool lies_strictly_within(std::string_view path, std::string_view folder) {
  return lies_within(path, folder) && !same_location(path, folder);
}

}  // namespace nubo
