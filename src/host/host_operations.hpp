#pragma once
// The host's own operations that the page calls by "plugin:<group>|<operation>",
// admitted only where the permission table grants them.

#include <gtk/gtk.h>

#include <map>
#include <string>

#include "context/application_context.hpp"
#include "contract/app_handle.hpp"
#include "contract/dispatcher.hpp"
#include "host/drag_region.hpp"

namespace nubo::host {

// Opens a web, mail or telephone link in the user's own programs, as "open
// link" does; throws CommandError naming the link and the cause otherwise.
void open_in_user_programs(const std::string& target);

class HostOperations {
 public:
  // What the user picks in an open or save dialog is remembered as picked this run.
  HostOperations(const ApplicationContext& context, GtkWindow* window, GtkMenuShell* menu_bar, AppHandle& events);
  HostOperations(const HostOperations&) = delete;
  HostOperations& operator=(const HostOperations&) = delete;

  // Checks the key against the table for `window_label`, then runs it. Keys
  // that need no window may run on any thread, concurrently with the rest.
  Reply run(const std::string& key, const Json& arguments, const std::string& window_label);

  // Whether the operation touches GTK, so that it must run on the GTK thread.
  static bool needs_window(const std::string& key);

 private:
  Json run_granted(const std::string& group, const std::string& operation, const Json& arguments);
  Json run_app(const std::string& operation);
  Json run_dialog(const std::string& operation, const Json& arguments);
  Json run_menu(const std::string& operation, const Json& arguments);
  Json run_window(const std::string& operation);
  Json run_shell(const std::string& operation, const Json& arguments);
  Json run_webview(const std::string& operation, const Json& arguments);
  void set_app_menu(const Json& items);
  Json remember_picked(Json chosen);

  const ApplicationContext& context_;
  GtkWindow* window_;
  GtkMenuShell* menu_bar_;
  AppHandle& events_;
  DragRegion drag_region_;
  GtkAccelGroup* accelerators_ = nullptr;
  int next_menu_id_ = 1;
  std::map<int, Json> menus_;
};

}  // namespace nubo::host
