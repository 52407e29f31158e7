#pragma once
// Handing paths to the desktop, and ending the program.

#include <string>

#include "contract/app_handle.hpp"

namespace nubo {

// Prints "Opening file: <path>" and starts the program the desktop associates
// with the path (a folder opens in the file manager). No shell is involved.
// Throws CommandError when no program can be started for it.
void open_file(const std::string& path);

// Ends the process at once with exit code 0.
[[noreturn]] void quit_application(AppHandle& app);

}  // namespace nubo
