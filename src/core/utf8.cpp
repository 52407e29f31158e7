/*
 * Scans UTF-8 text one sequence at a time. sequence_at classifies the bytes at an index and its
 * callers advance by the length it reports: utf8_error stops at the first fault and words it,
 * while utf8_lossy writes one U+FFFD for each faulty piece and goes on. A faulty piece is at least
 * one byte long, so the scan moves forward.
 */
#include "core/utf8.hpp"

namespace nubo {

namespace {

// The sequence that starts at `index`: its width when valid, else the length of
// its longest valid-looking prefix (at least 1) and whether the text ended in it.
struct Sequence {
  std::size_t valid_width = 0;
  std::size_t invalid_length = 0;
  bool incomplete = false;
};

Sequence sequence_at(std::string_view text, std::size_t index) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(index);
  if (lead < 0x80) return {1, 0, false};
  std::size_t width = 0;
  // Narrower limits for the second byte shut out overlong forms (E0 80), surrogates (ED A0 would
  // be U+D800) and values above U+10FFFF (F4 90).
  unsigned min_second = 0x80, max_second = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    width = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    width = 3;
    if (lead == 0xE0) min_second = 0xA0;
    if (lead == 0xED) max_second = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    width = 4;
    if (lead == 0xF0) min_second = 0x90;
    if (lead == 0xF4) max_second = 0x8F;
  } else {
    return {0, 1, false};
  }
  for (std::size_t good = 1; good < width; ++good) {
    if (index + good >= text.size()) return {0, good, true};
    const unsigned low = good == 1 ? min_second : 0x80, high = good == 1 ? max_second : 0xBF;
    const unsigned next = byte(index + good);
    // The offending byte is not counted, so it is examined again as a possible lead: E2 82 41
    // becomes one U+FFFD followed by A.
    if (next < low || next > high) return {0, good, false};
  }
  return {width, 0, false};
}

}  // namespace

std::string utf8_error(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const Sequence sequence = sequence_at(text, i);
    if (sequence.valid_width > 0) {
      i += sequence.valid_width;
      continue;
    }
    if (sequence.incomplete) return "incomplete utf-8 byte sequence from index " + std::to_string(i);
    return "invalid utf-8 sequence of " + std::to_string(sequence.invalid_length) + " bytes from index " +
           std::to_string(i);
  }
  return {};
}

std::string utf8_lossy(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const Sequence sequence = sequence_at(text, i);
    if (sequence.valid_width > 0) {
      out.append(text.substr(i, sequence.valid_width));
      i += sequence.valid_width;
    } else {
      out += "\xEF\xBF\xBD";
      i += sequence.invalid_length;
    }
  }
  return out;
}

std::string path_text(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

}  // namespace nubo
