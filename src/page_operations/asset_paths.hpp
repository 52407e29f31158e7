#pragma once
// Local files served to the page by path, and links that leave the page.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace nubo::page_operations {

// The file path of an asset request: the request path percent-decoded, so
// "/%2Fhome%2Fana%2Fa.png" and "/home/ana/a.png" both give "/home/ana/a.png".
std::string asset_request_path(std::string_view request_path);

// Whether an asset request may read `path`: it must lie in the library folder
// (one that passes the library folder check), the application data folder, or
// what the user picked in a native dialog during this run, never in a system
// folder. Paths are compared with their links followed too, so a link cannot
// lead outside.
bool asset_path_allowed(const std::filesystem::path& path,
                        const std::optional<std::filesystem::path>& library_folder);

// Content type by extension (images, audio, text); octet-stream otherwise.
std::string asset_content_type(std::string_view path);

// What the main view does with a navigation.
enum class NavigationVerdict {
  load,          // our own page's address
  open_outside,  // a web, mail or telephone link the user clicked: the system's opener takes it
  refuse,        // anything else: the window stays on our page and nothing opens
};

// The verdict for a navigation of the main view to `uri`; `new_window` for a
// link or script asking for another window, `clicked_by_user` for a link the
// user clicked.
NavigationVerdict navigation_verdict(std::string_view uri, bool new_window, bool clicked_by_user);

}  // namespace nubo::page_operations
