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

// open(2) with O_CLOEXEC added.
UniqueFd open_fd(const std::filesystem::path& path, int flags, mode_t mode = 0);

// Writes every byte of `bytes` to `fd`.
void write_all(int fd, std::string_view bytes);

// Closes `file` now, reporting a failed close (which can lose written data).
void close_checked(UniqueFd& file);

// The file's bytes.
std::string read_whole_file(const std::filesystem::path& path);

// Creates or truncates the file (mode 0666 less the umask) and writes `bytes`.
void write_whole_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace nubo
