/*
 * Decides which host operations a window may call and which paths and links it may pass on. The
 * grouped names are flattened on first use into a map of full command keys, and
 * is_operation_allowed looks a key up there, refusing one that is absent. The path and link checks
 * do not consult that map. The two text functions word a refusal but decide nothing.
 */
#include "context/permissions.hpp"

#include <regex>

#include "core/user_folders.hpp"

namespace nubo {

namespace fs = std::filesystem;

namespace {

struct Group {
  const char* name;
  std::vector<const char*> operations;
};

// An operation added to a group is granted to the window "main" with no further step, because
// build_table turns each entry into a grant.
const std::vector<Group>& granted_groups() {
  static const std::vector<Group> groups = {
      {"app", {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "host_version", "version"}},
      {"dialog", {"ask", "confirm", "message", "open", "save"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"fs", {"copy_file", "create", "exists", "fstat", "ftruncate", "lstat", "mkdir", "open", "read", "read_dir",
              "read_file", "read_text_file", "read_text_file_lines", "read_text_file_lines_next", "remove", "rename",
              "scope-app-index", "scope-app-recursive", "seek", "stat", "truncate", "unwatch", "watch", "write",
              "write_file", "write_text_file"}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"menu", {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup",
                "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp",
                "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon",
                "set_text", "text"}},
      {"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"}},
      {"resources", {"close"}},
      {"shell", {"open"}},
      {"tray", {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
                "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
      {"webview", {"create_webview_window", "get_all_webviews", "internal_toggle_devtools", "webview_position",
                   "webview_size"}},
      {"window", {"available_monitors", "center", "create", "current_monitor", "cursor_position", "get_all_windows",
                  "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top", "is_closable",
                  "is_decorated", "is_enabled", "is_focused", "is_fullscreen", "is_maximizable", "is_maximized",
                  "is_minimizable", "is_minimized", "is_resizable", "is_visible", "monitor_from_point",
                  "outer_position", "outer_size", "primary_monitor", "scale_factor", "start_dragging", "theme",
                  "title"}},
  };
  return groups;
}

PermissionTable build_table() {
  PermissionTable table;
  for (const auto& group : granted_groups()) {
    for (const char* operation : group.operations) {
      // Group "fs" with operation "stat" gives "plugin:fs|stat". The key must match the command
      // name exactly, so the separators matter.
      std::string key = std::string("plugin:") + group.name + "|" + operation;
      // The list is created on first use of a key; a name listed twice would gain a second grant,
      // not replace the first.
      table[key].push_back(PermissionGrant{true, {"main"}});
    }
  }
  return table;
}

}  // namespace

const PermissionTable& permission_table() {
  // Built once, on the first call, and constant afterwards, so threads can share the reference
  // without a lock.
  static const PermissionTable table = build_table();
  return table;
}

bool is_operation_allowed(std::string_view key, std::string_view window_label) {
  // The map's std::less<> comparison lets a string_view be looked up without building a string.
  const auto it = permission_table().find(key);
  if (it == permission_table().end()) return false;
  for (const auto& grant : it->second) {
    // The question is asked for a local page, so a grant that is not for local pages cannot answer
    // it.
    if (!grant.local) continue;
    for (const auto& pattern : grant.window_patterns) {
      // Patterns are compared as plain text, with no wildcards: "main" matches only the label
      // "main".
      if (pattern == window_label) return true;
    }
  }
  return false;
}

std::string not_allowed_text(std::string_view key) { return "Command " + std::string(key) + " not allowed by ACL"; }

// These are texts only. fs_scope_allows does not read them, so a change here does not change which
// paths it accepts.
const std::vector<std::string>& fs_scope_patterns() {
  static const std::vector<std::string> patterns = {
      "$APPDATA", "$APPDATA/**", "$DOCUMENT", "$DOCUMENT/**", "$HOME", "$HOME/**",
      "$APPDATA", "$APPDATA/**", "$DOCUMENT", "$DOCUMENT/**", "$HOME", "$HOME/**",
  };
  return patterns;
}

bool fs_scope_allows(const fs::path& path) { return within_user_folders(path); }

std::string forbidden_path_text(const fs::path& path) { return "forbidden path: " + path.string(); }

bool shell_open_allowed(std::string_view target) {
  static const std::regex rule(R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)");
  return std::regex_search(target.begin(), target.end(), rule);
}

}  // namespace nubo
