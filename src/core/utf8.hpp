#pragma once
// UTF-8 checks with a UTF-8 decoder's error texts, and lossy conversion.

#include <filesystem>
#include <string>
#include <string_view>

namespace nubo {

// Empty when `text` is valid UTF-8; otherwise the first fault, as
// "invalid utf-8 sequence of 1 bytes from index 3" or
// "incomplete utf-8 byte sequence from index 5".
std::string utf8_error(std::string_view text);

// `text` with every invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view text);

// A path as text; bytes that are not UTF-8 become U+FFFD.
std::string path_text(const std::filesystem::path& path);

}  // namespace nubo
