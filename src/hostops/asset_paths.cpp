/*
 * Works on the text of asset requests and links: one function turns a request path into a file
 * path, one picks a content type from the extension, one tells which addresses belong outside the
 * page. They share no state and open no file. The type is best looked up on the decoded path,
 * since an escaped dot would hide the extension.
 */
#include "hostops/asset_paths.hpp"

#include <algorithm>
#include <cctype>
#include <map>

namespace nubo::hostops {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string asset_request_path(std::string_view request_path) {
  std::string decoded;
  for (std::size_t i = 0; i < request_path.size(); ++i) {
    // Only a whole escape is decoded; a cut or malformed one such as "100%" or "%zz" passes
    // through unchanged.
    if (request_path[i] == '%' && i + 2 < request_path.size()) {
      const int high = hex_value(request_path[i + 1]), low = hex_value(request_path[i + 2]);
      if (high >= 0 && low >= 0) {
        // "%2F" gives 2 * 16 + 15 = 47, the slash.
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    decoded += request_path[i];
  }
  // The whole path may be encoded as one component after the origin's "/".
  if (decoded.size() > 1 && decoded[0] == '/' && decoded[1] == '/') decoded.erase(0, 1);
  return decoded;
}

std::string asset_content_type(std::string_view path) {
  static const std::map<std::string, std::string> types = {
      {"png", "image/png"},   {"jpg", "image/jpeg"},  {"jpeg", "image/jpeg"}, {"gif", "image/gif"},
      {"webp", "image/webp"}, {"svg", "image/svg+xml"}, {"bmp", "image/bmp"}, {"wav", "audio/wav"},
      {"mp3", "audio/mpeg"},  {"flac", "audio/flac"}, {"ogg", "audio/ogg"},   {"opus", "audio/ogg"},
      {"m4a", "audio/mp4"},   {"aac", "audio/aac"},   {"aif", "audio/aiff"},  {"aiff", "audio/aiff"},
      {"json", "application/json"}, {"txt", "text/plain"},
  };
  // A dot in a folder name does no harm: "/a.b/song" yields "b/song", which matches no type and
  // falls to octet-stream.
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  std::string extension(path.substr(dot + 1));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const auto it = types.find(extension);
  return it == types.end() ? "application/octet-stream" : it->second;
}

bool opens_externally(std::string_view uri) {
  for (std::string_view prefix : {"http://", "https://", "mailto:", "tel:"}) {
    if (uri.substr(0, prefix.size()) == prefix) return true;
  }
  return false;
}

}  // namespace nubo::hostops
