/*
 * Keeps the end of a text within a byte limit, stepping past continuation bytes (10xxxxxx) so no
 * partial character leads.
 */
#include "commands/export/utf8_text.hpp"

namespace nubo::exporting {

std::string utf8_tail(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return std::string(text);
  std::size_t start = text.size() - max_bytes;
  while (start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) ++start;
  return std::string(text.substr(start));
}

}  // namespace nubo::exporting
