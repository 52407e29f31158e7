#pragma once
// The user's folders, resolved from the environment (HOME and XDG_*), so tests
// can point them at temporary folders.

#include <filesystem>

namespace nubo {

inline constexpr const char* kAppIdentifier = "com.tombrefi.nubo";

// $HOME; throws CommandError when unset or empty.
std::filesystem::path home_dir();
// ${XDG_DATA_HOME:-$HOME/.local/share}/com.tombrefi.nubo
std::filesystem::path app_data_dir();
// ${XDG_STATE_HOME:-$HOME/.local/state}/com.tombrefi.nubo
std::filesystem::path app_local_data_dir();
// XDG_DOCUMENTS_DIR from user-dirs.dirs, else $HOME/Documents.
std::filesystem::path documents_dir();

}  // namespace nubo
