#pragma once
// Finding a program by name the way a shell does, in the folders of PATH.

#include <filesystem>
#include <optional>
#include <string_view>

namespace nubo {

// The first `folder/name` along `search_path` (folders separated by ':') that
// is an executable regular file. Relative and empty entries are skipped, so the
// answer is always an absolute path that does not depend on the working folder.
std::optional<std::filesystem::path> find_program(std::string_view name, std::string_view search_path);

// find_program along the PATH of this process; nullopt when PATH is unset.
std::optional<std::filesystem::path> find_program_on_path(std::string_view name);

}  // namespace nubo
