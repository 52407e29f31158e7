#pragma once
// Where the user's files may come from and go to: the home folder, the
// Documents folder and the application data folder, and what the user picked
// in a native dialog during this run. Commands and the asset scheme ask here,
// so a page cannot widen its reach by naming a path.

#include <filesystem>
#include <optional>
#include <string>

namespace nubo {

// Remembers a path the user picked in a native dialog; a picked folder admits
// what lies below it. Safe to call from any thread.
void remember_picked_path(const std::filesystem::path& path);

// Whether `path`, its links followed, is or lies below a path picked this run.
bool was_picked(const std::filesystem::path& path);

// Forgets every picked path, as at start.
void forget_picked_paths();

// Whether `path` is absolute and lies within the application data, Documents
// or home folder (the folder itself or below), both as written (after "." and
// "..") and with its links followed, so a link inside cannot lead out.
bool within_user_folders(const std::filesystem::path& path);

// Whether `path` lies within `folder` both as written and with the links of
// both followed.
bool within_folder(const std::filesystem::path& path, const std::filesystem::path& folder);

// Whether `path`, as written or with links followed, is "/" or lies in a
// folder of the system (/proc, /sys, /dev, /etc, /boot, /run).
bool in_system_folder(const std::filesystem::path& path);

}  // namespace nubo
