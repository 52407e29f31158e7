#include "core/replace_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

#include "core/errors.hpp"
#include "core/os_error.hpp"

namespace nubo {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail_with_errno() { throw CommandError(os_error_text(errno)); }

void write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      fail_with_errno();
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

// Makes the rename itself durable; a failure here changes nothing already done.
void sync_folder(const fs::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const fs::path& path) {
    do {
      fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) fail_with_errno();
  }
  ~ReadOnlyFile() { ::close(fd_); }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  int fd() const noexcept { return fd_; }

 private:
  int fd_ = -1;
};

}  // namespace

PendingFile::PendingFile(fs::path target) : target_(std::move(target)) {
  std::string pattern = (target_.parent_path() / ("." + target_.filename().string() + ".XXXXXX")).string();
  fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) fail_with_errno();
  temporary_ = pattern;
  // mkostemp makes the file 0600; a replaced file is as readable as a new one would be.
  ::fchmod(fd_, 0644);
}

PendingFile::~PendingFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_) ::unlink(temporary_.c_str());
}

void PendingFile::write(std::string_view bytes) { write_all(fd_, bytes.data(), bytes.size()); }

void PendingFile::copy_from(const fs::path& source) {
  const ReadOnlyFile input(source);
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(input.fd(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      fail_with_errno();
    }
    if (got == 0) return;
    write_all(fd_, buffer, static_cast<std::size_t>(got));
  }
}

void PendingFile::set_mode(mode_t mode) {
  if (::fchmod(fd_, mode) != 0) fail_with_errno();
}

void PendingFile::commit() {
  if (::fsync(fd_) != 0) fail_with_errno();
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) fail_with_errno();
  committed_ = true;
  sync_folder(target_.parent_path());
}

void replace_file_contents(const fs::path& target, std::string_view bytes) {
  PendingFile file(target);
  file.write(bytes);
  file.commit();
}

}  // namespace nubo
