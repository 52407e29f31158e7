/*
 * Writes new contents to a uniquely named temporary file in the target's folder, then renames it
 * over the target. A PendingFile creates the file, takes writes and mode changes while its
 * descriptor is open, and is ended by commit, or by its destructor, which deletes the file. A
 * process-wide, mutex-guarded set lists the temporary files in use, so remove_stale_pending_files
 * can tell them from leftovers of other runs.
 */
#include "core/replace_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "core/file_io.hpp"

namespace nubo {

namespace fs = std::filesystem;

namespace {

// Makes the rename itself durable; a failure here changes nothing already done.
void sync_folder(const fs::path& folder) {
  const UniqueFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) ::fsync(fd.get());
}

// The temporary files this process is writing now; a clean-up passes them by.
class LivePendingFiles {
 public:
  void add(const fs::path& path) {
    std::lock_guard lock(mutex_);
    paths_.insert(path.string());
  }
  void remove(const fs::path& path) {
    std::lock_guard lock(mutex_);
    paths_.erase(path.string());
  }
  bool holds(const fs::path& path) {
    std::lock_guard lock(mutex_);
    return paths_.count(path.string()) != 0;
  }

 private:
  std::mutex mutex_;
  std::set<std::string> paths_;
};

// The function-local static is built on first use, and its initialisation is thread-safe.
LivePendingFiles& live_pending_files() {
  static LivePendingFiles files;
  return files;
}

// Accepts six ASCII letters or digits, the form mkostemp gives to the XXXXXX part.
bool is_temporary_suffix(std::string_view suffix) {
  if (suffix.size() != 6) return false;
  for (const char c : suffix) {
    const bool letter_or_digit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!letter_or_digit) return false;
  }
  return true;
}

// The temporary file a leftover name belongs to: "<prefix>XXXXXX", or that
// followed by a journal suffix. None for any other name.
std::optional<std::string> temporary_owner(const std::string& name, const std::string& prefix) {
  // With prefix ".data.db.", the name ".data.db.a1B2c3-wal" yields the owner ".data.db.a1B2c3",
  // while ".data.db.a1B2c3.txt" yields nothing.
  if (name.size() < prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  const std::string owner = name.substr(0, prefix.size() + 6);
  if (!is_temporary_suffix(std::string_view(owner).substr(prefix.size()))) return std::nullopt;
  const std::string_view rest = std::string_view(name).substr(owner.size());
  if (rest.empty() || rest == "-journal" || rest == "-wal" || rest == "-shm") return owner;
  return std::nullopt;
}

}  // namespace

void remove_stale_pending_files(const fs::path& target) {
  const fs::path folder = target.parent_path();
  const std::string prefix = "." + target.filename().string() + ".";
  std::error_code error;
  fs::directory_iterator entries(folder.empty() ? fs::path(".") : folder, error);
  if (error) return;
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    const std::optional<std::string> owner = temporary_owner(name, prefix);
    // A journal is judged by its owner, so the journals of a database still being written stay as
    // well.
    if (!owner || live_pending_files().holds(folder / *owner)) continue;
    // is_regular_file follows symbolic links, hence the separate test that leaves links alone.
    if (!entry.is_regular_file(error) || entry.is_symlink(error)) continue;
    fs::remove(entry.path(), error);
  }
}

PendingFile::PendingFile(fs::path target) : target_(std::move(target)) {
  // The temporary file shares the target's folder, and so normally its file system, because rename
  // cannot move a file across file systems. mkostemp overwrites the X's in place, so `pattern`
  // then holds the real name.
  std::string pattern = (target_.parent_path() / ("." + target_.filename().string() + ".XXXXXX")).string();
  fd_ = UniqueFd(::mkostemp(pattern.data(), O_CLOEXEC));
  if (!fd_) fail_with_errno();
  temporary_ = pattern;
  live_pending_files().add(temporary_);
  // mkostemp makes the file 0600; a replaced file is as readable as a new one would be.
  ::fchmod(fd_.get(), 0644);
}

PendingFile::~PendingFile() {
  // The name is unregistered only after the unlink, so it stays listed for as long as the file may
  // exist.
  fd_.reset();
  if (!committed_) ::unlink(temporary_.c_str());
  live_pending_files().remove(temporary_);
}

void PendingFile::write(std::string_view bytes) { write_all(fd_.get(), bytes); }

void PendingFile::copy_from(const fs::path& source) {
  const UniqueFd input = open_fd(source, O_RDONLY);
  copy_from_descriptor(input.get());
}

void PendingFile::copy_from_descriptor(int source) { copy_descriptor(source, fd_.get()); }

void PendingFile::set_mode(mode_t mode) {
  if (::fchmod(fd_.get(), mode) != 0) fail_with_errno();
}

void PendingFile::finish() {
  // A second call does nothing, which lets commit follow an explicit finish.
  if (!fd_) return;
  if (::fsync(fd_.get()) != 0) fail_with_errno();
  // release gives up ownership before close, so the descriptor is not closed a second time even
  // when close reports an error.
  if (::close(fd_.release()) != 0) fail_with_errno();
}

void PendingFile::commit() {
  // The contents must reach the disk before the rename, or a crash could leave the target's name
  // on incomplete data.
  finish();
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) fail_with_errno();
  // Set only after a successful rename; when an earlier step throws, the destructor still removes
  // the temporary file.
  committed_ = true;
  sync_folder(target_.parent_path());
}

void copy_into_place(int source, mode_t mode, const fs::path& target) {
  PendingFile file(target);
  file.copy_from_descriptor(source);
  // The mask drops execute and special bits: 0755 becomes 0644, and 0700 becomes 0600.
  file.set_mode(mode & 0666);
  file.commit();
}

void replace_file_contents(const fs::path& target, std::string_view bytes) {
  PendingFile file(target);
  file.write(bytes);
  file.commit();
}

}  // namespace nubo
