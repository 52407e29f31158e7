/*
 * Decides what the page may read from disk and where its links may lead. An asset request is first
 * decoded to a path, which is then checked against the permitted folders and the user's picks, and
 * its extension gives the content type. Navigation is judged separately, from the address and how
 * it was asked for.
 */
#include "page_operations/asset_paths.hpp"

#include <algorithm>
#include <cctype>
#include <map>

#include "context/permissions.hpp"
#include "core/given_paths.hpp"
#include "core/paths.hpp"
#include "core/user_folders.hpp"
#include "core/percent_decode.hpp"

namespace nubo::page_operations {

std::string asset_request_path(std::string_view request_path) {
  // A path that cannot be decoded is used as it came.
  std::string decoded = percent_decode_bytes(request_path).value_or(std::string(request_path));
  // The whole path may be encoded as one component after the origin's "/".
  if (decoded.size() > 1 && decoded[0] == '/' && decoded[1] == '/') decoded.erase(0, 1);
  return decoded;
}

namespace fs = std::filesystem;

bool asset_path_allowed(const fs::path& path, const std::optional<fs::path>& library_folder) {
  // Comes before the permitted places, so even a picked file is refused when it lies in a system
  // folder.
  if (!path.is_absolute() || in_system_folder(path)) return false;
  // A library folder that fails its check grants nothing, but the path may still pass by the
  // places below.
  if (library_folder && !library_folder_problem(library_folder->string()) && within_folder(path, *library_folder)) {
    return true;
  }
  try {
    if (within_folder(path, app_data_dir())) return true;
  } catch (const std::exception&) {
    // No home folder: no data folder to serve from.
  }
  return was_picked(path);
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

NavigationVerdict navigation_verdict(std::string_view uri, bool new_window, bool clicked_by_user) {
  const bool own_page = uri == "app://localhost" || uri.substr(0, std::string_view("app://localhost/").size()) ==
                                                         "app://localhost/";
  if (own_page && !new_window) return NavigationVerdict::load;
  // Our own address asked for in a new window also reaches this test, as the view loads it only in
  // place.
  if (clicked_by_user && shell_open_allowed(uri)) return NavigationVerdict::open_outside;
  return NavigationVerdict::refuse;
}

}  // namespace nubo::page_operations
