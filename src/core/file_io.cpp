/*
 * Puts POSIX file calls behind owned descriptors, repeats opens, reads and writes that a signal
 * interrupts, and turns failures into CommandError. Reads by path go through open_regular, which
 * checks the type on the descriptor it already holds, so the check and the later reads concern the
 * same file. Writing has two forms: write_whole_file follows links and empties the file as it
 * opens, while write_file_no_follow refuses links and empties it only after the type check. Both
 * finish with close_checked, so a failed close is reported.
 */
#include "core/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/errors.hpp"
#include "core/os_error.hpp"
#include "core/path_text.hpp"

namespace nubo {

void fail_with_errno() { throw CommandError(os_error_text(errno)); }

UniqueFd open_fd(const std::filesystem::path& path, int flags, mode_t mode) {
  UniqueFd file;
  do {
    // O_CLOEXEC keeps the descriptor from passing to programs this process starts.
    file = UniqueFd(::open(path.c_str(), flags | O_CLOEXEC, mode));
  } while (!file && errno == EINTR);
  if (!file) fail_with_errno();
  return file;
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      fail_with_errno();
    }
    // write may take fewer bytes than asked: if 4096 of 10000 are taken, the view shrinks to the
    // remaining 5904 and the loop goes on.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// The descriptor is released before the close, so `file` cannot close the same number again after
// another thread has been given it.
void close_checked(UniqueFd& file) {
  // EINTR leaves the descriptor closed on Linux; that is no failure.
  if (::close(file.release()) != 0 && errno != EINTR) fail_with_errno();
}

namespace {

UniqueFd open_regular(const std::filesystem::path& path, int extra_flags) {
  UniqueFd file;
  // O_NONBLOCK: opening a pipe with no writer would otherwise wait forever.
  do {
    file = UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | extra_flags));
  } while (!file && errno == EINTR);
  if (!file) {
    // O_NOFOLLOW makes a link in the last component fail with ELOOP. Without that flag ELOOP means
    // links that are circular or too many, so it keeps the OS text.
    if (errno == ELOOP && (extra_flags & O_NOFOLLOW) != 0) throw CommandError(kSymbolicLinkText);
    fail_with_errno();
  }
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) fail_with_errno();
  // A folder keeps the text a read of it gives.
  if (S_ISDIR(status.st_mode)) throw CommandError(os_error_text(EISDIR));
  if (!S_ISREG(status.st_mode)) throw CommandError(kNotRegularFileText);
  // Reads of a regular file never block; clear the flag all the same so later readers see a plain descriptor.
  const int flags = ::fcntl(file.get(), F_GETFL);
  if (flags >= 0) ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK);
  return file;
}

}  // namespace

UniqueFd open_regular_file(const std::filesystem::path& path) { return open_regular(path, 0); }

UniqueFd open_regular_file_no_follow(const std::filesystem::path& path) { return open_regular(path, O_NOFOLLOW); }

std::string read_all_bytes(int fd) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      fail_with_errno();
    }
    // Only a count of zero ends the loop; a short read just leads to another round.
    if (count == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
}

bool is_regular_file_inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  std::error_code error;
  // Both sides are resolved, links and ".." included. If /a/lib/x links to /b, then /a/lib/x/f
  // becomes /b/f and does not lie in /a/lib. A path that cannot be resolved answers false instead
  // of throwing.
  const std::filesystem::path real_path = std::filesystem::canonical(path, error);
  if (error) return false;
  const std::filesystem::path real_folder = std::filesystem::canonical(folder, error);
  if (error) return false;
  return lies_strictly_within(real_path.string(), real_folder.string());
}

std::string read_whole_file(const std::filesystem::path& path) {
  const UniqueFd file = open_regular_file(path);
  return read_all_bytes(file.get());
}


// O_NOFOLLOW refuses a link that appeared after any check; O_NONBLOCK keeps
// a pipe with no reader from stalling the open.
UniqueFd open_write_target_no_follow(const std::filesystem::path& path, mode_t mode) {
  UniqueFd file;
  do {
    // O_TRUNC is left out so that a target refused below keeps its contents. The mask turns a
    // requested mode of 0755 into 0644 before the umask applies.
    file = UniqueFd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY,
                           mode & 0666));
  } while (!file && errno == EINTR);
  if (!file) {
    if (errno == ELOOP) throw CommandError(kSymbolicLinkText);
    fail_with_errno();
  }
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) fail_with_errno();
  // Meets devices and pipes that have a reader; a pipe without one has already failed the open
  // with ENXIO.
  if (!S_ISREG(status.st_mode)) throw CommandError(kNotRegularFileText);
  // Cleared before the first byte lands, so no moment holds new contents that may run.
  if ((status.st_mode & 07111) != 0 && ::fchmod(file.get(), status.st_mode & 0666) != 0) fail_with_errno();
  const int flags = ::fcntl(file.get(), F_GETFL);
  if (flags >= 0) ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK);
  return file;
}

void write_file_no_follow(const std::filesystem::path& path, std::string_view bytes, bool append) {
  UniqueFd file = open_write_target_no_follow(path);
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) fail_with_errno();
  // Fixed once, before the loop: appending to a 100-byte file starts at offset 100, and after a
  // partial write of 40 bytes the next one goes to 140.
  const off_t start = append ? status.st_size : 0;
  if (!append && ::ftruncate(file.get(), 0) != 0) fail_with_errno();
  std::size_t written = 0;
  // An error partway throws and leaves the bytes written so far in the file.
  while (written < bytes.size()) {
    const ssize_t count =
        ::pwrite(file.get(), bytes.data() + written, bytes.size() - written, start + static_cast<off_t>(written));
    if (count < 0) {
      if (errno == EINTR) continue;
      fail_with_errno();
    }
    written += static_cast<std::size_t>(count);
  }
  close_checked(file);
}

void copy_descriptor(int from, int to) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(from, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      fail_with_errno();
    }
    if (got == 0) return;
    // Each chunk is written out in full before the next read, so a failure leaves `to` with only
    // the first part of the data.
    write_all(to, std::string_view(buffer, static_cast<std::size_t>(got)));
  }
}

std::optional<std::filesystem::path> opened_location(int fd) {
  std::error_code error;
  const std::filesystem::path link = "/proc/self/fd/" + std::to_string(fd);
  std::filesystem::path location = std::filesystem::read_symlink(link, error);
  // The link's target is the file's current path, even after a rename. Pipes and sockets read like
  // "pipe:[123]", which is not absolute, so they give none.
  if (error || !location.is_absolute()) return std::nullopt;
  // A removed file reads "<path> (deleted)"; a file with that very name is refused too, which costs nothing.
  const std::string text = location.string();
  static constexpr std::string_view kDeleted = " (deleted)";
  if (text.size() >= kDeleted.size() && text.compare(text.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0) {
    return std::nullopt;
  }
  return location;
}

void write_whole_file(const std::filesystem::path& path, std::string_view bytes) {
  // O_TRUNC empties an existing file at once, so a write that fails later leaves it short or
  // empty.
  UniqueFd file = open_fd(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  write_all(file.get(), bytes);
  close_checked(file);
}

}  // namespace nubo
