#pragma once
// Whole-file reads and crash-safe whole-file replacement.

#include <filesystem>
#include <string>
#include <string_view>

namespace nubo {

// The file's bytes. Throws CommandError with the OS text, such as
// "Is a directory (os error 21)".
std::string read_whole_file(const std::filesystem::path& path);

// Writes `bytes` to a new file in the same folder, flushes it to disk and
// renames it over `path`, so readers see the old file or the new one, never a
// part. Throws CommandError with the OS text; no temporary file is left.
void replace_file_atomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace nubo
