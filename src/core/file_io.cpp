#include "core/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>

#include "core/errors.hpp"
#include "core/ids.hpp"
#include "core/os_error.hpp"

namespace nubo {

namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const noexcept { return fd_; }
  // Closes now, so that a failing close is reported.
  int close() noexcept { return ::close(std::exchange(fd_, -1)); }

 private:
  int fd_;
};

[[noreturn]] void fail_with_errno() { throw CommandError(os_error_text(errno)); }

int open_retrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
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

// Removes the temporary file unless it has been renamed into place.
class TemporaryName {
 public:
  explicit TemporaryName(std::filesystem::path path) : path_(std::move(path)) {}
  TemporaryName(const TemporaryName&) = delete;
  TemporaryName& operator=(const TemporaryName&) = delete;
  ~TemporaryName() {
    if (!kept_) ::unlink(path_.c_str());
  }
  const std::filesystem::path& path() const noexcept { return path_; }
  void keep() noexcept { kept_ = true; }

 private:
  std::filesystem::path path_;
  bool kept_ = false;
};

}  // namespace

std::string read_whole_file(const std::filesystem::path& path) {
  FileDescriptor file(open_retrying(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) fail_with_errno();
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

void replace_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
  // A random suffix keeps two writers, even in two processes, off each other's file.
  std::optional<TemporaryName> temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 8; ++attempt) {
    std::filesystem::path name = path;
    name += "." + new_id().substr(0, 8) + ".tmp";
    fd = open_retrying(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) temporary.emplace(std::move(name));
    else if (errno != EEXIST) fail_with_errno();
  }
  if (fd < 0) fail_with_errno();
  FileDescriptor file(fd);
  write_all(file.get(), bytes);
  if (::fsync(file.get()) != 0) fail_with_errno();
  if (file.close() != 0) fail_with_errno();
  if (::rename(temporary->path().c_str(), path.c_str()) != 0) fail_with_errno();
  temporary->keep();
}

}  // namespace nubo
