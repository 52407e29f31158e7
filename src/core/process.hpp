#pragma once
// Child processes started without a shell, run to completion with their output captured.

#include <filesystem>
#include <string>
#include <vector>

namespace nubo {

struct ProcessResult {
  int exit_code = -1;        // the exit status, or -1 when ended by a signal
  int signal = 0;            // the signal that ended it, or 0
  std::string standard_output;
  std::string standard_error;

  bool succeeded() const noexcept { return exit_code == 0; }
};

// Runs `program` (a path, or a name looked up in PATH) with `arguments`,
// standard input closed, and waits for it. Throws CommandError with the OS
// text (for example "No such file or directory (os error 2)") when it cannot start.
ProcessResult run_process(const std::filesystem::path& program, const std::vector<std::string>& arguments);

}  // namespace nubo
