#pragma once
// SHA-256 digests, for checking downloaded archives against a known value.

#include <string>
#include <string_view>

namespace nubo {

// The digest of `bytes` as 64 lower-case hex digits.
std::string sha256_hex(std::string_view bytes);

// True when `expected_hex` names the same digest as `actual_hex`; letter case
// and surrounding blanks in `expected_hex` do not matter.
bool same_digest(std::string_view expected_hex, std::string_view actual_hex);

}  // namespace nubo
