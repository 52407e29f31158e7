#pragma once
// Tails of text cut on character boundaries.

#include <cstddef>
#include <string>
#include <string_view>

namespace nubo::exporting {

// The last `max_bytes` bytes of valid UTF-8 `text`, moved forward to the next
// character start when the cut falls inside a character.
std::string utf8_tail(std::string_view text, std::size_t max_bytes);

}  // namespace nubo::exporting
