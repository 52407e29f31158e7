/*
 * Draws bytes from the kernel and writes them as lower-case hex, either as a UUID or as a plain
 * string of a chosen length. Both text forms go through secure_random_bytes, which fills the whole
 * buffer or throws, so no id is built from partly filled bytes.
 */
#include "core/ids.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>

#include "core/errors.hpp"
#include "core/os_error.hpp"

namespace nubo {

void secure_random_bytes(unsigned char* out, std::size_t size) {
  std::size_t filled = 0;
  while (filled < size) {
    // The kernel may deliver fewer bytes than asked, so each round asks only for the rest. An
    // interrupted call delivered nothing and is repeated.
    const ssize_t got = getrandom(out + filled, size - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw FatalError("cannot read random bytes: " + os_error_text(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
}

std::string new_id() {
  std::array<unsigned char, 16> bytes{};
  secure_random_bytes(bytes.data(), bytes.size());
  // Only the high four bits are replaced: 0xAB becomes 0x4B.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Hyphens before these bytes give groups of 8, 4, 4, 4 and 12 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0x0F];
  }
  return text;
}

std::string random_hex(std::size_t bytes) {
  std::string random(bytes, '\0');
  secure_random_bytes(reinterpret_cast<unsigned char*>(random.data()), bytes);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes * 2);
  // The cast below matters because a negative char would shift to a negative index.
  for (const char byte : random) {
    text += kHex[static_cast<unsigned char>(byte) >> 4];
    text += kHex[static_cast<unsigned char>(byte) & 0x0F];
  }
  return text;
}

}  // namespace nubo
