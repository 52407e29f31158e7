#pragma once
// What the page may call of the host's own operations, and where its
// file-system access may reach.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace nubo {

// One grant: a local page in a window whose label matches one of the patterns.
struct PermissionGrant {
  bool local = true;
  std::vector<std::string> window_patterns;
};

// Command key ("plugin:fs|read_text_file") to its grants.
using PermissionTable = std::map<std::string, std::vector<PermissionGrant>, std::less<>>;

// The compiled table: 124 keys in twelve groups, each granted to the window "main".
const PermissionTable& permission_table();

// Whether a local page in `window_label` may call `key`.
bool is_operation_allowed(std::string_view key, std::string_view window_label);

// "Command {} not allowed by ACL".
std::string not_allowed_text(std::string_view key);

// The allowed path patterns of the file-system plugin, as stored ("$HOME/**"...).
const std::vector<std::string>& fs_scope_patterns();

// Whether `path` lies within the application data, Documents or home folder
// (the folder itself or anything below it), after resolving "." and "..".
bool fs_scope_allows(const std::filesystem::path& path);

// "forbidden path: <path>".
std::string forbidden_path_text(const std::filesystem::path& path);

// Web, mail and telephone links only.
bool shell_open_allowed(std::string_view target);

}  // namespace nubo
