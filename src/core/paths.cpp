/*
 * Resolves the user's folders from environment variables, with fallbacks below the home folder.
 * Nothing is cached, so each call sees the environment as it is then, and no folder is created.
 * The documents folder takes a longer route: its setting is read from user-dirs.dirs and accepted
 * only after a check that it stays inside home.
 */
#include "core/paths.hpp"

#include <cstdlib>
#include <fstream>
#include <string>

#include "core/errors.hpp"
#include "core/path_text.hpp"

namespace nubo {

namespace fs = std::filesystem;

namespace {

// An XDG variable counts only when it holds an absolute path.
fs::path xdg_dir(const char* variable, const fs::path& fallback) {
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] == '/') return fs::path(value);
  return fallback;
}

// A documents folder outside home would widen what the page may reach to
// wherever it points ("/" included), so only one inside home counts.
bool inside_home(const fs::path& folder, const fs::path& home) {
  // The folder has to pass both as written and with links followed, so a link inside home that
  // leads outside is turned down. A path that cannot be resolved counts as outside.
  std::error_code error;
  const fs::path real_folder = fs::weakly_canonical(folder, error);
  if (error) return false;
  const fs::path real_home = fs::weakly_canonical(home, error);
  if (error) return false;
  return lies_within(folder.string(), home.string()) && lies_within(real_folder.string(), real_home.string());
}

// Reads XDG_DOCUMENTS_DIR="$HOME/..." from user-dirs.dirs.
fs::path documents_from_user_dirs(const fs::path& home) {
  const fs::path file = xdg_dir("XDG_CONFIG_HOME", home / ".config") / "user-dirs.dirs";
  std::ifstream in(file);
  std::string line;
  const std::string key = "XDG_DOCUMENTS_DIR=";
  // A file that cannot be opened ends the loop at once and yields an empty path. Lines must begin
  // with the key, so commented ones are passed over, and an unusable value lets the search go on.
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    // With home /home/u, "$HOME/Docs" loses its first five characters and becomes "/home/u/Docs".
    if (value.rfind("$HOME", 0) == 0) return fs::path(home.string() + value.substr(5));
    if (!value.empty() && value.front() == '/') return fs::path(value);
  }
  return {};
}

}  // namespace

fs::path home_dir() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') throw CommandError("cannot resolve the home folder: HOME is not set");
  return fs::path(home);
}

fs::path app_data_dir() {
  return xdg_dir("XDG_DATA_HOME", home_dir() / ".local" / "share") / kAppIdentifier;
}

fs::path app_local_data_dir() {
  return xdg_dir("XDG_STATE_HOME", home_dir() / ".local" / "state") / kAppIdentifier;
}

fs::path documents_dir() {
  const fs::path home = home_dir();
  fs::path documents = documents_from_user_dirs(home);
  // An empty result means no usable setting was found; it and a folder outside home both give way
  // to "Documents".
  return documents.empty() || !inside_home(documents, home) ? home / "Documents" : documents;
}

}  // namespace nubo
