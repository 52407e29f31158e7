#pragma once
// The folder of a new project: named after the project, and never one that
// another project or anything on disk already uses.

#include <string>
#include <string_view>
#include <vector>

namespace nubo {

// The folder name given to a project whose name has no letter or digit.
inline constexpr std::string_view kFallbackFolderName = "project";

// The longest folder name most file systems accept, in bytes.
inline constexpr std::size_t kMaxFolderNameBytes = 255;

// `slug` cut to at most `max_bytes` on a character boundary, without a
// trailing "-" left by the cut.
std::string shortened_folder_name(std::string_view slug, std::size_t max_bytes);

// "<library>/projects/<name>" for a new project: the name's slug (or the
// fallback word), shortened to fit, with "-2", "-3" … added while the path
// exists on disk or is, or holds, a folder in `taken_folders`.
std::string new_project_folder(const std::string& library_path, std::string_view project_name,
                               const std::vector<std::string>& taken_folders);

}  // namespace nubo
