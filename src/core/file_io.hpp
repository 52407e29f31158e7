#pragma once
// Files through owned descriptors: opening with EINTR retried, whole-file reads
// and writes. replace_file.hpp replaces files whole. Every failure throws
// CommandError with the OS text, such as "Is a directory (os error 21)".

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "core/unique_fd.hpp"

namespace nubo {

// Throws CommandError with the text of errno as a failed call left it.
[[noreturn]] void fail_with_errno();

// open(2) with O_CLOEXEC added.
UniqueFd open_fd(const std::filesystem::path& path, int flags, mode_t mode = 0);

// Writes every byte of `bytes` to `fd`.
void write_all(int fd, std::string_view bytes);

// Closes `file` now, reporting a failed close (which can lose written data).
void close_checked(UniqueFd& file);

// "not a regular file": the text for a pipe, device, socket or folder where a file was wanted.
inline constexpr const char* kNotRegularFileText = "not a regular file";

// "the path is a symbolic link": a write that would land wherever the link points.
inline constexpr const char* kSymbolicLinkText = "the path is a symbolic link";

// Opens `path` for reading without ever blocking: a named pipe or a device
// is refused with kNotRegularFileText instead of waiting for a writer.
// Throws CommandError with the OS text, such as "No such file or directory (os error 2)".
UniqueFd open_regular_file(const std::filesystem::path& path);

// The file's bytes; only regular files are read (see open_regular_file).
std::string read_whole_file(const std::filesystem::path& path);

// Whether `path` itself is a regular file (a link, folder, pipe or device is
// not) whose real location lies strictly inside the real location of
// `folder`: a linked folder on the way cannot lead outside.
bool is_regular_file_inside(const std::filesystem::path& path, const std::filesystem::path& folder);

// The bytes of an open descriptor, read to its end.
std::string read_all_bytes(int fd);

// Creates or truncates the file (mode 0666 less the umask) and writes `bytes`.
void write_whole_file(const std::filesystem::path& path, std::string_view bytes);

// Writes `bytes` as the file's contents, or after them when `append`, never
// following a link (live or dangling) and never writing into a pipe or
// device. Throws CommandError with the cause alone: the OS text,
// kSymbolicLinkText or kNotRegularFileText.
void write_file_no_follow(const std::filesystem::path& path, std::string_view bytes, bool append);

}  // namespace nubo
