#pragma once
// Files through owned descriptors: opening with EINTR retried, whole-file reads
// and writes. replace_file.hpp replaces files whole. Every failure throws
// CommandError with the OS text, such as "Is a directory (os error 21)".

#include <sys/types.h>

#include <filesystem>
#include <optional>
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

// As open_regular_file, but a link as the last component is refused with
// kSymbolicLinkText instead of followed.
UniqueFd open_regular_file_no_follow(const std::filesystem::path& path);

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

// Opens `path` for writing, creating it with `mode` (less the umask and any
// execute bit) when missing, never following a link (live or dangling) and
// never opening a pipe or device. An existing file loses its execute bits
// before anything is written, so what is written there is never a program.
// Throws CommandError with the cause alone: the OS text, kSymbolicLinkText or
// kNotRegularFileText.
UniqueFd open_write_target_no_follow(const std::filesystem::path& path, mode_t mode = 0666);

// Writes `bytes` as the file's contents, or after them when `append`, through
// open_write_target_no_follow. Throws as that does.
void write_file_no_follow(const std::filesystem::path& path, std::string_view bytes, bool append);

// Copies everything from the read position of `from` to the end of `to`'s
// current contents; both stay open.
void copy_descriptor(int from, int to);

// The real location of what `fd` has open, from /proc/self/fd; none when it
// cannot be read or the file was removed since it was opened.
std::optional<std::filesystem::path> opened_location(int fd);

}  // namespace nubo
