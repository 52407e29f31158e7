#pragma once
// TEMPORARY until core/names.hpp reaches main: an ASCII-only stand-in.

#include <cctype>
#include <string>
#include <string_view>

namespace nubo {

inline std::string folder_slug(std::string_view name) {
  std::string out;
  bool pending_dash = false;
  for (unsigned char c : name) {
    if (std::isalnum(c) || c >= 0x80) {
      if (pending_dash && !out.empty()) out += '-';
      pending_dash = false;
      out += static_cast<char>(std::tolower(c));
    } else {
      pending_dash = true;
    }
  }
  return out;
}

}  // namespace nubo
