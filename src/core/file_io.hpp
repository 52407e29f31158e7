#pragma once
// Whole-file reads; replace_file.hpp writes files whole.

#include <filesystem>
#include <string>
#include <string_view>

namespace nubo {

// The file's bytes. Throws CommandError with the OS text, such as
// "Is a directory (os error 21)".
std::string read_whole_file(const std::filesystem::path& path);

}  // namespace nubo
