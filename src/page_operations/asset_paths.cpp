#include "page_operations/asset_paths.hpp"

#include <algorithm>
#include <cctype>
#include <map>

#include "core/path_text.hpp"
#include "core/paths.hpp"
#include "core/percent_decode.hpp"

namespace nubo::page_operations {

std::string asset_request_path(std::string_view request_path) {
  std::string decoded = percent_decode_bytes(request_path).value_or(std::string(request_path));
  // The whole path may be encoded as one component after the origin's "/".
  if (decoded.size() > 1 && decoded[0] == '/' && decoded[1] == '/') decoded.erase(0, 1);
  return decoded;
}

namespace {

namespace fs = std::filesystem;

fs::path resolved(const fs::path& path) {
  std::error_code error;
  fs::path real = fs::weakly_canonical(path, error);
  return error ? path.lexically_normal() : real;
}

bool resolved_within(const fs::path& real_path, const fs::path& folder) {
  return lies_within(real_path.string(), resolved(folder).string());
}

std::optional<fs::path> named_folder(fs::path (*folder)()) {
  try {
    return folder();
  } catch (const std::exception&) {
    return std::nullopt;  // a folder that cannot be named admits nothing
  }
}

}  // namespace

void AssetScope::add_picked(const fs::path& path) { picked_.push_back(resolved(path)); }

bool AssetScope::allows(const fs::path& path, const std::optional<fs::path>& library_folder) const {
  if (!path.is_absolute()) return false;
  const fs::path real = resolved(path);
  std::vector<std::optional<fs::path>> folders = {library_folder, named_folder(&app_data_dir),
                                                  named_folder(&home_dir)};
  for (const auto& folder : folders) {
    if (folder && !folder->empty() && resolved_within(real, *folder)) return true;
  }
  for (const fs::path& picked : picked_) {
    if (lies_within(real.string(), picked.string())) return true;
  }
  return false;
}

std::string asset_content_type(std::string_view path) {
  static const std::map<std::string, std::string> types = {
      {"png", "image/png"},   {"jpg", "image/jpeg"},  {"jpeg", "image/jpeg"}, {"gif", "image/gif"},
      {"webp", "image/webp"}, {"svg", "image/svg+xml"}, {"bmp", "image/bmp"}, {"wav", "audio/wav"},
      {"mp3", "audio/mpeg"},  {"flac", "audio/flac"}, {"ogg", "audio/ogg"},   {"opus", "audio/ogg"},
      {"m4a", "audio/mp4"},   {"aac", "audio/aac"},   {"aif", "audio/aiff"},  {"aiff", "audio/aiff"},
      {"json", "application/json"}, {"txt", "text/plain"},
  };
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

}  // namespace nubo::page_operations
