#include "core/file_io.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/errors.hpp"
#include "core/os_error.hpp"
#include "core/unique_fd.hpp"

namespace nubo {

namespace {

[[noreturn]] void fail_with_errno() { throw CommandError(os_error_text(errno)); }

}  // namespace

std::string read_whole_file(const std::filesystem::path& path) {
  UniqueFd file;
  do {
    file = UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  } while (!file && errno == EINTR);
  if (!file) fail_with_errno();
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

}  // namespace nubo
