#pragma once
// Local files served to the page by path, and links that leave the page.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nubo::page_operations {

// The file path of an asset request: the request path percent-decoded, so
// "/%2Fhome%2Fana%2Fa.png" and "/home/ana/a.png" both give "/home/ana/a.png".
std::string asset_request_path(std::string_view request_path);

// Where asset requests may read: the library folder, the application data
// folder, the home folder, and what the user picked in a native dialog during
// this run (a picked folder admits what lies below it). Paths are compared
// with their links followed, so a link cannot lead outside.
class AssetScope {
 public:
  void add_picked(const std::filesystem::path& path);
  bool allows(const std::filesystem::path& path, const std::optional<std::filesystem::path>& library_folder) const;

 private:
  std::vector<std::filesystem::path> picked_;
};

// Content type by extension (images, audio, text); octet-stream otherwise.
std::string asset_content_type(std::string_view path);

// Addresses starting "http://", "https://", "mailto:" or "tel:".
bool opens_externally(std::string_view uri);

}  // namespace nubo::page_operations
