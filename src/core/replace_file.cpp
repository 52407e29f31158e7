#include "core/replace_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

#include "core/errors.hpp"
#include "core/file_io.hpp"
#include "core/os_error.hpp"

namespace nubo {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail_with_errno() { throw CommandError(os_error_text(errno)); }

// Makes the rename itself durable; a failure here changes nothing already done.
void sync_folder(const fs::path& folder) {
  const UniqueFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) ::fsync(fd.get());
}

}  // namespace

PendingFile::PendingFile(fs::path target) : target_(std::move(target)) {
  std::string pattern = (target_.parent_path() / ("." + target_.filename().string() + ".XXXXXX")).string();
  fd_ = UniqueFd(::mkostemp(pattern.data(), O_CLOEXEC));
  if (!fd_) fail_with_errno();
  temporary_ = pattern;
  // mkostemp makes the file 0600; a replaced file is as readable as a new one would be.
  ::fchmod(fd_.get(), 0644);
}

PendingFile::~PendingFile() {
  fd_.reset();
  if (!committed_) ::unlink(temporary_.c_str());
}

void PendingFile::write(std::string_view bytes) { write_all(fd_.get(), bytes); }

void PendingFile::copy_from(const fs::path& source) {
  const UniqueFd input = open_fd(source, O_RDONLY);
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(input.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      fail_with_errno();
    }
    if (got == 0) return;
    write_all(fd_.get(), std::string_view(buffer, static_cast<std::size_t>(got)));
  }
}

void PendingFile::set_mode(mode_t mode) {
  if (::fchmod(fd_.get(), mode) != 0) fail_with_errno();
}

void PendingFile::finish() {
  if (!fd_) return;
  if (::fsync(fd_.get()) != 0) fail_with_errno();
  if (::close(fd_.release()) != 0) fail_with_errno();
}

void PendingFile::commit() {
  finish();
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
