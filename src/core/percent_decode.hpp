#pragma once
// Percent-decoding of URL path parts ("%41" -> "A"); malformed escapes stay as written.

#include <optional>
#include <string>
#include <string_view>

namespace nubo {

// The decoded bytes, or nullopt when `input` holds no "%" and so is its own
// decoding (nothing is copied). Never fails.
std::optional<std::string> percent_decode_bytes(std::string_view input);

// The decoded text, or nullopt when the decoded bytes are not valid UTF-8.
// "+" stays "+"; an encoded "/", "." or NUL becomes that byte.
std::optional<std::string> percent_decode(std::string_view input);

}  // namespace nubo
