#pragma once
// Unicode White_Space in UTF-8 text: trimming and splitting, as request readers need.

#include <string_view>
#include <vector>

namespace nubo {

// `text` without Unicode White_Space at either end.
std::string_view trim_white_space(std::string_view text);

// The pieces of `text` between runs of Unicode White_Space; no empty pieces.
std::vector<std::string_view> split_white_space(std::string_view text);

}  // namespace nubo
