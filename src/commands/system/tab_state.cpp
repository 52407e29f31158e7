/*
 * Loads and saves one text file in the local data folder, naming the folder afresh on each call.
 * Loading checks the bytes before handing them out; saving makes the folder first, then replaces
 * the file whole.
 */
#include "commands/system/tab_state.hpp"

#include <sys/stat.h>

#include <system_error>

#include "core/errors.hpp"
#include "core/file_io.hpp"
#include "core/os_error.hpp"
#include "core/paths.hpp"
#include "core/replace_file.hpp"
#include "core/utf8.hpp"

namespace nubo {

namespace fs = std::filesystem;

namespace {

// Whatever the reason the folder lookup fails, callers see the same "unknown path" text.
fs::path local_data_folder() {
  try {
    return app_local_data_dir();
  } catch (const CommandError&) {
    throw CommandError("unknown path");
  }
}

}  // namespace

fs::path tabs_state_file() { return local_data_folder() / "tabs.json"; }

std::optional<std::string> load_tabs_state() {
  const fs::path file = tabs_state_file();
  struct stat info;
  // Any stat failure counts as nothing saved, not just a missing file; errors after this point are
  // thrown.
  if (::stat(file.c_str(), &info) != 0) return std::nullopt;
  std::string contents = read_whole_file(file);
  if (!utf8_error(contents).empty()) throw CommandError("stream did not contain valid UTF-8");
  return contents;
}

void save_tabs_state(const std::string& tabs) {
  const fs::path folder = local_data_folder();
  std::error_code error;
  // A folder that already exists is not an error here.
  fs::create_directories(folder, error);
  if (error) throw CommandError(os_error_text(error));
  // Two saves may race; each renames a whole file into place, so the last one wins.
  replace_file_contents(folder / "tabs.json", tabs);
}

}  // namespace nubo
