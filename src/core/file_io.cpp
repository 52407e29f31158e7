#include "core/file_io.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/errors.hpp"
#include "core/os_error.hpp"

namespace nubo {

namespace {

[[noreturn]] void fail_with_errno() { throw CommandError(os_error_text(errno)); }

}  // namespace

UniqueFd open_fd(const std::filesystem::path& path, int flags, mode_t mode) {
  UniqueFd file;
  do {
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
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void close_checked(UniqueFd& file) {
  // EINTR leaves the descriptor closed on Linux; that is no failure.
  if (::close(file.release()) != 0 && errno != EINTR) fail_with_errno();
}

std::string read_whole_file(const std::filesystem::path& path) {
  const UniqueFd file = open_fd(path, O_RDONLY);
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      fail_with_errno();
    }
    if (count == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
}

void write_whole_file(const std::filesystem::path& path, std::string_view bytes) {
  UniqueFd file = open_fd(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  write_all(file.get(), bytes);
  close_checked(file);
}

}  // namespace nubo
