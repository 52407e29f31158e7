#pragma once
// Checks on the paths a command is given. The page checks them too, for clear
// messages; these are the ones that keep a command inside what the user gave.
// Each throws CommandError with a text the user can act on.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace nubo {

// A file a command copies into the library. It must lie inside the user's
// folders or have been picked in a native dialog this run, never in a system
// folder, and be a regular file (links followed). `what` starts the error
// text: "The image", "The master file".
void require_copy_source(const std::filesystem::path& path, std::string_view what);

// A file a command writes on the user's behalf: picked in a native dialog
// this run, or inside the user's folders. Write it with
// write_file_no_follow, which refuses a link.
void require_write_target(const std::filesystem::path& path);

// Why `path` cannot be the library folder, in the settings page's words, or
// none: it must be an existing folder inside the user's folders, never "/"
// nor a folder of the system.
std::optional<std::string> library_folder_problem(const std::string& path);

// Throws unless `given` names the folder `library` (as written or with links
// followed): commands build paths from it, so any other folder would let them
// create folders and files anywhere.
void require_library_folder(const std::string& given, const std::filesystem::path& library);

}  // namespace nubo
