/*
 * Finds a free folder path for a new project by trying its slug, then the slug with a growing
 * number, until neither the disk nor the stored project folders claim it. Each try is cut to the
 * byte limit with its suffix counted in.
 */
#include "commands/projects/project_folder_choice.hpp"

#include <filesystem>

#include "commands/projects/project_folder_guard.hpp"
#include "core/names.hpp"

namespace nubo {

namespace fs = std::filesystem;

namespace {

// UTF-8 continuation bytes have the top bits 10: 0xA9 & 0xC0 is 0x80, but 'a' (0x61) gives 0x40.
bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::string projects_root_of(const std::string& library_path) {
  std::string library = library_path;
  while (!library.empty() && library.back() == '/') library.pop_back();
  return library + "/projects";
}

// Anything there, even a dangling link, keeps the name taken. A path that
// cannot be looked up is left to the folder creation to report.
bool present_on_disk(const std::string& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

}  // namespace

std::string shortened_folder_name(std::string_view slug, std::size_t max_bytes) {
  if (slug.size() <= max_bytes) return std::string(slug);
  // If a two-byte character fills bytes 254 and 255 and the limit is 255, slug[255] is a
  // continuation byte, so the cut moves back to 254.
  std::size_t end = max_bytes;
  while (end > 0 && is_continuation_byte(slug[end])) --end;
  while (end > 0 && slug[end - 1] == '-') --end;
  return std::string(slug.substr(0, end));
}

std::string new_project_folder(const std::string& library_path, std::string_view project_name,
                               const std::vector<std::string>& taken_folders) {
  std::string base = folder_slug(project_name);
  if (base.empty()) base = kFallbackFolderName;
  const std::string root = projects_root_of(library_path);
  for (unsigned number = 1;; ++number) {
    // "-2" takes two bytes, leaving 253 for the name.
    const std::string suffix = number == 1 ? std::string() : "-" + std::to_string(number);
    const std::string candidate =
        root + "/" + shortened_folder_name(base, kMaxFolderNameBytes - suffix.size()) + suffix;
    if (!present_on_disk(candidate) && project_folder_is_own(candidate, root, taken_folders)) return candidate;
  }
}

}  // namespace nubo
