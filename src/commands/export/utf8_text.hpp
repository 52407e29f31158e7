#pragma once
// Byte text from a child process made safe to show: invalid UTF-8 replaced,
// and tails cut on character boundaries.

#include <cstddef>
#include <string>
#include <string_view>

namespace nubo::exporting {

// Decodes `bytes` as UTF-8, replacing each invalid sequence (its longest
// valid-looking prefix) with U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// The last `max_bytes` bytes of valid UTF-8 `text`, moved forward to the next
// character start when the cut falls inside a character.
std::string utf8_tail(std::string_view text, std::size_t max_bytes);

}  // namespace nubo::exporting
