#pragma once
// Checks on the paths a command is given. The page checks them too, for clear
// messages; these are the ones that keep a command inside what the user gave.
// Each throws CommandError with a text the user can act on.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/unique_fd.hpp"

namespace nubo {

// The checks of open_copy_source on the path alone, for a file a command
// records where it lies instead of copying it; a missing file passes.
void require_copy_source(const std::filesystem::path& path, std::string_view what);

// A file a command copies into the library, opened once for reading. It must
// lie inside the user's folders or have been picked in a native dialog this
// run, never in a system folder, and be a regular file. The path is checked
// first, for texts that name the cause; then it is opened without following a
// link and the opened file is checked again, so a path swapped for a link
// between the check and the copy reaches nothing. Copy from `fd`, never from
// the path. `what` starts the error text ("The image", "The master file");
// `failure` starts the text of an OS error opening it ("Failed to copy image: ").
struct CopySource {
  UniqueFd fd;
  mode_t mode = 0;  // the opened file's permission bits
};
CopySource open_copy_source(const std::filesystem::path& path, std::string_view what, std::string_view failure);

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
// create folders and files anywhere. `which` names `library` in the refusal.
void require_library_folder(const std::string& given, const std::filesystem::path& library,
                            std::string_view which = "the open library");

}  // namespace nubo
