#pragma once
// Whole-file reads and crash-safe whole-file replacement.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace nubo {

// The file's bytes. Throws CommandError with the OS text, such as
// "Is a directory (os error 21)".
std::string read_whole_file(const std::filesystem::path& path);

// Writes `bytes` to a new file in the same folder, flushes it to disk and
// renames it over `path`, so readers see the old file or the new one, never a
// part. Throws CommandError with the OS text; no temporary file is left.
void replace_file_atomically(const std::filesystem::path& path, std::string_view bytes);

// A new file written whole beside `target`, flushed to disk, with `mode` set
// exactly (umask aside), that replaces `target` only on commit(): until then
// it can be checked in place, and it is removed if never committed.
class StagedFile {
 public:
  // Throws CommandError with the OS text; nothing is left behind on failure.
  StagedFile(const std::filesystem::path& target, std::string_view bytes, mode_t mode);
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  const std::filesystem::path& path() const noexcept { return path_; }
  // Renames the file over `target`. Throws CommandError with the OS text.
  void commit();

 private:
  std::filesystem::path target_;
  std::filesystem::path path_;
  bool committed_ = false;
};

}  // namespace nubo
