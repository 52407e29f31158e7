#pragma once
// Cleaning the names that become export folder and file names.

#include <string>
#include <string_view>

namespace nubo::exporting {

// The nine characters that cannot stand in a file name on every platform
// become "_"; every other character is kept.
char32_t export_filename_char(char32_t c);

// Replaces those characters, then trims white space at both ends. A result
// that would be empty, "." or ".." becomes "_", so an export never lands in or
// above the folder it is meant to go below.
std::string sanitize_export_filename(std::string_view name);

}  // namespace nubo::exporting
