#pragma once
// Replacing a file whole: the new contents go to a temporary file beside the
// target and are renamed over it, so no reader ever sees half a file and a
// failed write leaves the old one as it was.

#include <sys/types.h>

#include <filesystem>
#include <string_view>

#include "core/unique_fd.hpp"

namespace nubo {

class PendingFile {
 public:
  // Creates a hidden temporary file in the target's folder. Throws CommandError
  // with the OS text (such as "No such file or directory (os error 2)").
  explicit PendingFile(std::filesystem::path target);
  // Removes the temporary file unless it was committed.
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  void write(std::string_view bytes);
  // Appends the whole contents of `source`.
  void copy_from(const std::filesystem::path& source);
  // Appends what `source` holds from its read position on; it stays open.
  void copy_from_descriptor(int source);
  void set_mode(mode_t mode);
  // Flushes the contents to disk and closes the file, so that it can be run
  // (a file open for writing cannot) before commit(). Nothing more can be written.
  void finish();
  // Where the new contents are, until commit() moves them.
  const std::filesystem::path& temporary_path() const noexcept { return temporary_; }
  // Flushes the contents to disk and renames them over the target.
  void commit();

 private:
  std::filesystem::path target_;
  std::filesystem::path temporary_;
  UniqueFd fd_;
  bool committed_ = false;
};

// Removes what killed writers left beside `target`: temporary files of a
// PendingFile (".<name>.XXXXXX") and SQLite journals of such a file. Only
// names of exactly that pattern go, never one this process is still writing.
void remove_stale_pending_files(const std::filesystem::path& target);

// Puts a copy of what `source` holds (from its read position) at `target`
// through a PendingFile, with `mode`'s read and write bits and never an
// execute bit, so a copy is never a program.
void copy_into_place(int source, mode_t mode, const std::filesystem::path& target);

// Replaces `target`'s contents with `bytes` through a PendingFile.
void replace_file_contents(const std::filesystem::path& target, std::string_view bytes);

}  // namespace nubo
