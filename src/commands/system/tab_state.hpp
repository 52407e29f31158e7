#pragma once
// The page's tab state: one opaque text kept in "tabs.json" in the local
// application data folder.

#include <filesystem>
#include <optional>
#include <string>

namespace nubo {

// <local application data folder>/tabs.json; "unknown path" when the folder
// cannot be named.
std::filesystem::path tabs_state_file();

// The saved text, or nullopt when no file can be found. Throws CommandError with
// the OS text when it cannot be read, "stream did not contain valid UTF-8" for
// bytes that are not text.
std::optional<std::string> load_tabs_state();

// Replaces the saved text whole, creating the folder when needed.
void save_tabs_state(const std::string& tabs);

}  // namespace nubo
