#include "commands/export/utf8_text.hpp"

namespace nubo::exporting {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// How many bytes a sequence led by `lead` should have, and the allowed range
// of its second byte; 0 when `lead` cannot start a sequence.
std::size_t sequence_width(unsigned char lead, unsigned char& second_min, unsigned char& second_max) {
  second_min = 0x80;
  second_max = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (lead == 0xE0) second_min = 0xA0;
    if (lead == 0xED) second_max = 0x9F;
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (lead == 0xF0) second_min = 0x90;
    if (lead == 0xF4) second_max = 0x8F;
    return 4;
  }
  return 0;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    unsigned char second_min = 0, second_max = 0;
    const std::size_t width = sequence_width(lead, second_min, second_max);
    std::size_t good = width == 0 ? 0 : 1;
    while (good > 0 && good < width && i + good < bytes.size()) {
      const auto next = static_cast<unsigned char>(bytes[i + good]);
      const unsigned char low = good == 1 ? second_min : 0x80, high = good == 1 ? second_max : 0xBF;
      if (next < low || next > high) break;
      ++good;
    }
    if (width != 0 && good == width) {
      out.append(bytes.substr(i, width));
      i += width;
    } else {
      out += kReplacement;
      i += good == 0 ? 1 : good;
    }
  }
  return out;
}

std::string utf8_tail(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return std::string(text);
  std::size_t start = text.size() - max_bytes;
  while (start < text.size() && is_continuation(static_cast<unsigned char>(text[start]))) ++start;
  return std::string(text.substr(start));
}

}  // namespace nubo::exporting
