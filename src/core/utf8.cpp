#include "core/utf8.hpp"

#include <cstdint>

namespace nubo {

namespace {

constexpr char32_t kInvalid = 0xFFFFFFFF;

struct Decoded {
  char32_t code_point;  // kInvalid for an invalid subpart
  std::size_t length;   // bytes consumed
};

// Decodes the sequence at `at`; an invalid one consumes its maximal subpart.
Decoded decode_at(std::string_view bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return {lead, 1};
  std::size_t needed = 0;
  unsigned char low = 0x80, high = 0xBF;
  char32_t value = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {kInvalid, 1};
  }
  std::size_t length = 1;
  for (std::size_t k = 0; k < needed; ++k) {
    if (at + length >= bytes.size()) return {kInvalid, length};
    const unsigned char next = byte(at + length);
    if (next < low || next > high) return {kInvalid, length};
    value = (value << 6) | (next & 0x3F);
    ++length;
    low = 0x80;
    high = 0xBF;
  }
  return {value, length};
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const Decoded decoded = decode_at(bytes, at);
    if (decoded.code_point == kInvalid) return false;
    at += decoded.length;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const Decoded decoded = decode_at(bytes, at);
    if (decoded.code_point == kInvalid) {
      text += "\xEF\xBF\xBD";
    } else {
      text.append(bytes.substr(at, decoded.length));
    }
    at += decoded.length;
  }
  return text;
}

std::vector<std::string_view> split_white_space(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t piece_start = 0;
  bool in_piece = false;
  for (std::size_t at = 0; at < text.size();) {
    const Decoded decoded = decode_at(text, at);
    const bool space = is_white_space(decoded.code_point);
    if (space && in_piece) {
      pieces.push_back(text.substr(piece_start, at - piece_start));
      in_piece = false;
    } else if (!space && !in_piece) {
      piece_start = at;
      in_piece = true;
    }
    at += decoded.length;
  }
  if (in_piece) pieces.push_back(text.substr(piece_start));
  return pieces;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t first = text.size(), end = 0;
  for (std::size_t at = 0; at < text.size();) {
    const Decoded decoded = decode_at(text, at);
    if (!is_white_space(decoded.code_point)) {
      if (first == text.size()) first = at;
      end = at + decoded.length;
    }
    at += decoded.length;
  }
  return first == text.size() ? std::string_view() : text.substr(first, end - first);
}

}  // namespace nubo
