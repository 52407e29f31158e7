/*
 * Decides whether a path touches a file the application keeps for itself and words the refusal.
 * note_open_library_database stores the current database path in shared state behind a mutex. Each
 * query builds a new list from that path and the data folder, then compares the given path with
 * every entry by text, by resolved links and by file identity. Queries made before a database is
 * noted cover only the settings file and the backups.
 */
#include "core/own_files.hpp"

#include <sys/stat.h>

#include <mutex>
#include <vector>

#include "core/path_text.hpp"
#include "core/paths.hpp"

namespace nubo {

namespace fs = std::filesystem;

namespace {

struct OpenLibrary {
  std::mutex mutex;
  fs::path database;
};

OpenLibrary& open_library() {
  static OpenLibrary library;
  return library;
}

struct OwnFile {
  fs::path path;
  const char* what;
  bool folder = false;  // everything below it is Nubo's too
};

std::vector<OwnFile> own_files() {
  std::vector<OwnFile> files;
  fs::path database;
  {
    // The path is copied under the lock and used after its release, so the mutex is not held
    // during later path work.
    OpenLibrary& library = open_library();
    const std::lock_guard lock(library.mutex);
    database = library.database;
  }
  // Empty means no database has been noted; without this check, bare suffixes such as "-wal" would
  // be listed as files.
  if (!database.empty()) {
    files.push_back({database, "the open library's database"});
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
      files.push_back({database.string() + suffix, "a file SQLite keeps beside the open library's database"});
    }
  }
  try {
    const fs::path data = app_data_dir();
    files.push_back({data / "config.json", "Nubo's settings file"});
    files.push_back({data / "backups", "one of Nubo's backups of the library", true});
  } catch (const std::exception&) {
    // Without a home there is no settings file or backup to keep.
  }
  return files;
}

// The path as written and with its links followed, as far as it exists.
std::vector<std::string> spellings(const fs::path& path) {
  // Both forms are needed: the resolved one catches a symbolic link leading to a kept file, and
  // the written one remains when resolving fails.
  std::vector<std::string> forms{path.lexically_normal().string()};
  std::error_code error;
  const fs::path real = fs::weakly_canonical(path, error);
  if (!error) forms.push_back(real.string());
  return forms;
}

// Equal device and inode numbers mean one file under two names. A path that does not exist fails
// stat and so matches nothing here.
bool same_file_on_disk(const fs::path& a, const fs::path& b) {
  struct stat first {}, second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino && S_ISREG(first.st_mode);
}

bool names(const OwnFile& own, const fs::path& path, bool with_contents) {
  for (const std::string& given : spellings(path)) {
    for (const std::string& kept : spellings(own.path)) {
      if (same_location(given, kept)) return true;
      if (own.folder && lies_within(given, kept)) return true;
      // The arguments are swapped on purpose: this asks whether the kept file lies below the given
      // folder, not the reverse.
      if (with_contents && lies_within(kept, given)) return true;
    }
  }
  // A second name (a hard link) of the same file.
  return !own.folder && same_file_on_disk(path, own.path);
}

std::optional<std::string> problem(const fs::path& path, bool with_contents) {
  if (!path.is_absolute()) return std::nullopt;  // the scope refuses it first
  for (const OwnFile& own : own_files()) {
    if (!names(own, path, with_contents)) continue;
    // A folder check can match in two ways, so it is repeated without contents to pick the
    // wording. With the database at /m/lib.db, /m matches only through its contents and gives "it
    // holds", while the file itself gives "it is".
    const bool itself = !with_contents || names(own, path, false);
    return std::string(itself ? "it is " : "it holds ") + own.what +
           ", which only Nubo itself may change; choose another file";
  }
  return std::nullopt;
}

}  // namespace

void note_open_library_database(const fs::path& database) {
  OpenLibrary& library = open_library();
  const std::lock_guard lock(library.mutex);
  library.database = database;
}

std::optional<std::string> own_file_problem(const fs::path& path) { return problem(path, false); }

std::optional<std::string> own_file_within_problem(const fs::path& folder) { return problem(folder, true); }

}  // namespace nubo
