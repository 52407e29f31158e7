/*
 * Replaces each "%" followed by two hex digits with the byte they name, in a single pass from left
 * to right. percent_decode adds a UTF-8 check on top of percent_decode_bytes and returns a copy of
 * input that holds no "%".
 */
#include "core/percent_decode.hpp"

#include "core/utf8.hpp"

namespace nubo {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> percent_decode_bytes(std::string_view input) {
  std::size_t percent = input.find('%');
  if (percent == std::string_view::npos) return std::nullopt;
  std::string output;
  output.reserve(input.size());
  std::size_t at = 0;
  while (percent != std::string_view::npos) {
    output.append(input.substr(at, percent - at));
    at = percent + 1;
    // An escape cut short by the end of the input yields -1 and is treated as malformed.
    const int high = at < input.size() ? hex_value(input[at]) : -1;
    const int low = at + 1 < input.size() ? hex_value(input[at + 1]) : -1;
    if (high >= 0 && low >= 0) {
      // For "%41", high is 4 and low is 1, giving 4 * 16 + 1 = 65, which is "A".
      output += static_cast<char>((high << 4) | low);
      at += 2;
    } else {
      // A malformed escape keeps its "%"; what follows is read again as plain
      // bytes, so "%%41" gives "%A".
      output += '%';
    }
    // The search resumes after the decoded bytes, so output is not decoded twice: "%2541" gives
    // "%41".
    percent = input.find('%', at);
  }
  output.append(input.substr(at));
  return output;
}

std::optional<std::string> percent_decode(std::string_view input) {
  std::optional<std::string> decoded = percent_decode_bytes(input);
  if (!decoded) return std::string(input);
  if (!utf8_error(*decoded).empty()) return std::nullopt;
  return decoded;
}

}  // namespace nubo
