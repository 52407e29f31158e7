/*
 * Walks UTF-8 text by code point to split or trim it at Unicode White_Space. Both functions return
 * views into the caller's text, which must outlive the results. A byte that does not decode is
 * stepped over singly, so the walk moves forward on malformed text too.
 */
#include "core/white_space.hpp"

namespace nubo {

namespace {

struct CodePoint {
  char32_t value;
  std::size_t length;
};

// The code point at `at` of well-formed text; a stray byte counts as itself.
CodePoint code_point_at(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (at + length > text.size()) return {lead, 1};
  // The mask keeps the lead's payload bits. For E3 80 80 the length is 3 and the mask 0x0F, so the
  // value goes 3, 0xC0, 0x3000, a white space.
  char32_t value = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0) != 0x80) return {lead, 1};
    value = (value << 6) | (next & 0x3F);
  }
  return {value, length};
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

std::vector<std::string_view> split_white_space(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t piece_start = 0;
  bool in_piece = false;
  for (std::size_t at = 0; at < text.size();) {
    const CodePoint c = code_point_at(text, at);
    const bool space = is_white_space(c.value);
    if (space && in_piece) {
      pieces.push_back(text.substr(piece_start, at - piece_start));
      in_piece = false;
    } else if (!space && !in_piece) {
      piece_start = at;
      in_piece = true;
    }
    at += c.length;
  }
  // A last piece that runs to the end of the text has no space after it to close it.
  if (in_piece) pieces.push_back(text.substr(piece_start));
  return pieces;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t first = text.size(), end = 0;
  for (std::size_t at = 0; at < text.size();) {
    const CodePoint c = code_point_at(text, at);
    if (!is_white_space(c.value)) {
      if (first == text.size()) first = at;
      // Moves on with each non-space, so inner spaces stay: " a b " ends with first 1 and end 4.
      end = at + c.length;
    }
    at += c.length;
  }
  return first == text.size() ? std::string_view() : text.substr(first, end - first);
}

}  // namespace nubo
