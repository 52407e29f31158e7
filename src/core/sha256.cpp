/*
 * Computes SHA-256 digests through OpenSSL's one-shot call, writes them as hex text, and compares
 * such text leniently on the expected side.
 */
#include "core/sha256.hpp"

#include <openssl/evp.h>

#include <cctype>

#include "core/errors.hpp"

namespace nubo {

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    throw CommandError("cannot compute a SHA-256 digest");
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // The high half of each byte comes first: 0xA7 becomes "a7", and 0x05 keeps its leading zero.
    hex.push_back(kHex[digest[i] >> 4]);
    hex.push_back(kHex[digest[i] & 0xF]);
  }
  return hex;
}

bool same_digest(std::string_view expected_hex, std::string_view actual_hex) {
  // The cast matters because isspace is undefined for negative char values.
  while (!expected_hex.empty() && std::isspace(static_cast<unsigned char>(expected_hex.front()))) {
    expected_hex.remove_prefix(1);
  }
  while (!expected_hex.empty() && std::isspace(static_cast<unsigned char>(expected_hex.back()))) {
    expected_hex.remove_suffix(1);
  }
  // Two empty strings do not count as a match, so a missing digest cannot pass as equal.
  if (expected_hex.size() != actual_hex.size() || actual_hex.empty()) return false;
  for (std::size_t i = 0; i < actual_hex.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(expected_hex[i])) !=
        std::tolower(static_cast<unsigned char>(actual_hex[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace nubo
