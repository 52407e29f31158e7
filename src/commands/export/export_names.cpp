#include "commands/export/export_names.hpp"

#include <cstdint>

namespace nubo::exporting {

namespace {

// Characters with the Unicode White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Decodes the code point at `at` (valid UTF-8 assumed; a stray byte reads as
// itself and is never white space) and gives its length in bytes.
char32_t decode_at(std::string_view text, std::size_t at, std::size_t& length) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t width = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (at + width > text.size()) width = 1;
  length = width;
  if (width == 1) return lead;
  char32_t c = lead & (0xFF >> (width + 1));
  for (std::size_t k = 1; k < width; ++k) c = (c << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
  return c;
}

// The start of the code point that ends just before `end`.
std::size_t previous_start(std::string_view text, std::size_t end) {
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  return start;
}

}  // namespace

char32_t export_filename_char(char32_t c) {
  switch (c) {
    case U'"': case U'*': case U'/': case U':': case U'<': case U'>': case U'?': case U'\\': case U'|':
      return U'_';
    default:
      return c;
  }
}

std::string sanitize_export_filename(std::string_view name) {
  // Every replaced character is ASCII, so the swap can work byte by byte.
  std::string cleaned(name);
  for (char& c : cleaned) {
    if (static_cast<unsigned char>(c) < 0x80) c = static_cast<char>(export_filename_char(static_cast<char32_t>(c)));
  }

  std::size_t begin = 0, end = cleaned.size();
  while (begin < end) {
    std::size_t length = 0;
    if (!is_white_space(decode_at(cleaned, begin, length))) break;
    begin += length;
  }
  while (end > begin) {
    const std::size_t start = previous_start(cleaned, end);
    std::size_t length = 0;
    const char32_t c = decode_at(cleaned, start, length);
    if (start + length != end || !is_white_space(c)) break;
    end = start;
  }
  std::string trimmed = cleaned.substr(begin, end - begin);
  if (trimmed.empty() || trimmed == "." || trimmed == "..") return "_";
  return trimmed;
}

}  // namespace nubo::exporting
