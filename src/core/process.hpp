#pragma once
// Child processes started without a shell, run to completion with their output captured.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace nubo {

// Time limits for short runs that only read facts: a probe of one file and
// a program's version. A probe that waits on a pipe or a stuck mount ends.
inline constexpr std::chrono::seconds kProbeTimeLimit{30};
inline constexpr std::chrono::seconds kVersionTimeLimit{10};

struct ProcessResult {
  int exit_code = -1;        // the exit status, or -1 when ended by a signal
  int signal = 0;            // the signal that ended it, or 0
  bool timed_out = false;    // killed for running past its time limit
  std::string standard_output;
  std::string standard_error;

  bool succeeded() const noexcept { return exit_code == 0; }
};

// Runs `program` (a path, or a name looked up in PATH) with `arguments`,
// standard input closed, and waits for it. With a `time_limit`, a child still
// running after it is killed (SIGKILL) and the result says timed_out. Throws
// CommandError with the OS text (for example "No such file or directory (os
// error 2)") when it cannot start.
ProcessResult run_process(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                          std::optional<std::chrono::milliseconds> time_limit = std::nullopt);

}  // namespace nubo
