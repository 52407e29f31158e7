#pragma once
// UTF-8 checks and the few Unicode text operations the request readers need.

#include <string>
#include <string_view>
#include <vector>

namespace nubo {

bool is_valid_utf8(std::string_view bytes);

// The bytes as text, each invalid sequence replaced by U+FFFD (one per
// maximal invalid subpart, as UTF-8 decoders in browsers do).
std::string utf8_lossy(std::string_view bytes);

// `text` without Unicode White_Space at either end.
std::string_view trim_white_space(std::string_view text);

// The pieces of `text` between runs of Unicode White_Space; no empty pieces.
std::vector<std::string_view> split_white_space(std::string_view text);

}  // namespace nubo
