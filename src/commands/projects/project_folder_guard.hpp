#pragma once
// Decides whether deleting a project may remove its folder: project folders
// can be shared by projects whose names give the same slug, and the empty slug
// names the library's "projects" folder itself.

#include <filesystem>
#include <string>
#include <vector>

namespace nubo {

// True when `folder` lies strictly inside `projects_root`, is not named by any
// of `other_folders` and holds none of them. Paths are compared after
// resolving what exists of them, so "a/./b" and "a//b" name one folder.
bool project_folder_is_own(const std::string& folder, const std::filesystem::path& projects_root,
                           const std::vector<std::string>& other_folders);

}  // namespace nubo
