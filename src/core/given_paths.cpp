/*
 * Decides which paths given by the user may be copied from, written to or used as the library
 * folder, and words each refusal. A copy source is checked twice, first by its path and then by
 * the real location of the opened descriptor, because the path can come to name another file in
 * between. A write target is checked by path alone. Library folders follow a stricter rule, and
 * require_library_folder also demands that the folder given is the library passed in.
 */
#include "core/given_paths.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "core/errors.hpp"
#include "core/file_io.hpp"
#include "core/os_error.hpp"
#include "core/path_text.hpp"
#include "core/user_folders.hpp"

namespace nubo {

namespace fs = std::filesystem;

namespace {

std::string quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

// A pick extends the reach beyond the user folders but never into a system folder, since that test
// must pass either way.
bool user_may_reach(const fs::path& path) {
  return !in_system_folder(path) && (within_user_folders(path) || was_picked(path));
}

bool same_place(const fs::path& a, const fs::path& b) {
  if (same_location(a.string(), b.string())) return true;
  std::error_code error_a, error_b;
  // Spellings that differ still match when they resolve to one place, such as a folder and a link
  // to it. weakly_canonical accepts parts that do not exist; an error on either side counts as
  // different.
  const fs::path real_a = fs::weakly_canonical(a, error_a), real_b = fs::weakly_canonical(b, error_b);
  return !error_a && !error_b && real_a == real_b;
}

}  // namespace

namespace {

std::string outside_text(const std::string& subject) {
  return subject + " is outside the folders Nubo may use (your home folder); choose it with the file picker.";
}

std::string system_text(const std::string& subject) {
  return subject + " is a system file; Nubo copies only your own files.";
}

std::string irregular_text(const std::string& subject) {
  return subject + " is not a regular file (a folder, pipe or device); choose a file.";
}

// The checks on the path as given, whose refusals say the most.
void require_copy_source_path(const fs::path& path, const std::string& subject) {
  if (!path.is_absolute()) throw CommandError(subject + " is not a full path; choose the file again.");
  if (in_system_folder(path)) throw CommandError(system_text(subject));
  if (!within_user_folders(path) && !was_picked(path)) throw CommandError(outside_text(subject));
  struct stat status {};
  // A missing file is left to the open, which names the cause.
  if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) throw CommandError(irregular_text(subject));
}

// The same checks on what was opened, wherever it lies now.
void require_opened_source(int fd, const std::string& subject) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) fail_with_errno();
  if (!S_ISREG(status.st_mode)) throw CommandError(irregular_text(subject));
  const std::optional<fs::path> location = opened_location(fd);
  if (!location) throw CommandError(subject + " was moved or removed while Nubo opened it; choose it again.");
  if (in_system_folder(*location)) throw CommandError(system_text(subject));
  if (!within_user_folders(*location) && !was_picked(*location)) throw CommandError(outside_text(subject));
}

}  // namespace

// The answer holds for the path at this moment only; open_copy_source repeats the checks on the
// file it has opened.
void require_copy_source(const fs::path& path, std::string_view what) {
  require_copy_source_path(path, std::string(what) + " " + quoted(path));
}

// `what` opens each refusal, followed by the quoted path. `failure` goes directly before the OS
// text when the open fails, so it must end with its own separator.
CopySource open_copy_source(const fs::path& path, std::string_view what, std::string_view failure) {
  const std::string subject = std::string(what) + " " + quoted(path);
  require_copy_source_path(path, subject);
  CopySource source;
  // O_NONBLOCK: a pipe put in the file's place must not hold the open.
  do {
    source.fd = UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  } while (!source.fd && errno == EINTR);
  if (!source.fd) {
    // The stat in require_copy_source_path follows links, so a link to a regular file can pass
    // there and be refused here.
    if (errno == ELOOP) throw CommandError(subject + " is a symbolic link; choose the file it points to.");
    throw CommandError(std::string(failure) + os_error_text(errno));
  }
  // O_NOFOLLOW covers the last component only. A linked parent folder is still followed, and this
  // check of the real location catches one that leads outside.
  require_opened_source(source.fd.get(), subject);
  struct stat status {};
  if (::fstat(source.fd.get(), &status) != 0) fail_with_errno();
  // Drops the file type and keeps the permission, set-id and sticky bits: 0100644 becomes 0644.
  source.mode = status.st_mode & 07777;
  const int flags = ::fcntl(source.fd.get(), F_GETFL);
  if (flags >= 0) ::fcntl(source.fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  return source;
}

void require_write_target(const fs::path& path) {
  // A relative path would depend on the process's working folder.
  if (!path.is_absolute()) {
    throw CommandError("cannot write " + quoted(path) + ": it is not a full path; choose the file in the save dialog.");
  }
  if (!user_may_reach(path)) {
    throw CommandError("cannot write " + quoted(path) +
                       ": it is outside the folders Nubo may use (your home folder); choose the file in the save "
                       "dialog.");
  }
}

std::optional<std::string> library_folder_problem(const std::string& path) {
  // Blanks alone count as empty. Blanks around other text are not trimmed, so " /home/u" fails the
  // full path test below.
  if (path.find_first_not_of(" \t\r\n") == std::string::npos) return "The library folder cannot be empty.";
  const fs::path folder(path);
  if (!folder.is_absolute()) {
    return "The library folder \"" + path + "\" is not a full path; give the whole path, starting with \"/\".";
  }
  // was_picked is not asked here, so a folder outside the user folders is refused even if it was
  // picked.
  if (in_system_folder(folder) || !within_user_folders(folder)) {
    return "The library folder \"" + path + "\" is outside the folders Nubo may use (your home folder).";
  }
  std::error_code error;
  // With `error` passed, a folder that is missing or cannot be examined gives false instead of
  // throwing, and gets the same text.
  if (!fs::is_directory(folder, error)) return "The library folder \"" + path + "\" is not an existing folder.";
  return std::nullopt;
}

void require_library_folder(const std::string& given, const fs::path& library, std::string_view which) {
  // Comes first, as the text below would otherwise name an empty path as the library.
  if (library.empty()) {
    throw CommandError("The library folder \"" + given + "\" cannot be used: no library is open; open one first.");
  }
  // `which` lands in the middle of the sentence, so it must be a phrase such as "the open
  // library".
  if (!same_place(given, library)) {
    throw CommandError("The library folder \"" + given + "\" is not " + std::string(which) + ", \"" +
                       library.string() + "\"; use that library, or change the library folder in Settings.");
  }
}

}  // namespace nubo
