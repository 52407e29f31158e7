#pragma once
// UTF-8 checks for text that comes from files and paths.

#include <string>
#include <string_view>

namespace nubo {

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates).
bool is_valid_utf8(std::string_view text);

// `text` with each ill-formed sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view text);

}  // namespace nubo
