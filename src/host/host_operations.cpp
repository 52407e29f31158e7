/*
 * Carries out the page's plugin calls. run checks the permission table, splits the key into group
 * and operation and passes them to run_granted, which picks the handler by group; the handler's
 * JSON becomes the reply text, and a NotSupported or a standard exception becomes a failed reply.
 * Callers ask needs_window first: fs, path and shell calls may run on any thread, the other groups
 * belong on the GTK thread. The menus, the accelerator group and the drag region are therefore
 * used without a lock.
 */
#include "host/host_operations.hpp"

#include <webkit2/webkit2.h>

#include <algorithm>

#include "context/permissions.hpp"
#include "core/errors.hpp"
#include "core/user_folders.hpp"
#include "host/glib_util.hpp"
#include "host/gtk_dialogs.hpp"
#include "host/menu_builder.hpp"
#include "page_operations/plain_operations.hpp"

namespace nubo::host {

namespace {

// Thrown for an unknown group or operation. It carries no text, because run knows the full key and
// words the reply; not being a std::exception, it needs its own catch there.
struct NotSupported {};

// "plugin:window|title" gives {"window", "title"}; without a bar the operation is empty. The key
// must start with "plugin:", whose length is cut off unchecked.
std::pair<std::string, std::string> split_key(const std::string& key) {
  const std::string body = key.substr(std::string("plugin:").size());
  const auto bar = body.find('|');
  if (bar == std::string::npos) return {body, ""};
  return {body.substr(0, bar), body.substr(bar + 1)};
}

// The value's compact JSON. A text that needs no escaping (a file read as
// base64, plain text) is quoted in place when it has room for the quotes and
// the envelope, else in one buffer of that size, instead of growing a copy
// of it step by step.
std::string reply_text(Json value) {
  if (!value.is_string()) return value.dump();
  std::string& text = value.get_ref<std::string&>();
  const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\';
  });
  if (!plain) return value.dump();
  // For a text of 1000 bytes the capacity must reach 1016: two bytes go to the quotes and 14 stay
  // for the envelope. With that room the insert shifts the text but allocates nothing.
  if (text.capacity() >= text.size() + 16) {
    text.insert(0, 1, '"');
    text += '"';
    // text refers into value, so returning it without the move would copy the whole buffer.
    return std::move(text);
  }
  std::string quoted;
  quoted.reserve(text.size() + 16);
  quoted += '"';
  quoted += text;
  // Frees the original buffer now; clear would keep its capacity.
  std::string().swap(text);
  quoted += '"';
  return quoted;
}

}  // namespace

void open_in_user_programs(const std::string& target) {
  if (!shell_open_allowed(target)) {
    throw CommandError("cannot open " + target + ": only web, mail and telephone links may be opened");
  }
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(target.c_str(), nullptr, &error)) {
    // Copied before g_clear_error frees the message.
    const std::string cause = error != nullptr ? error->message : "no program handles it";
    g_clear_error(&error);
    throw CommandError("cannot open " + target + ": " + cause);
  }
}

// context and events are kept by reference and must outlive this object. The window must already
// contain the web view, because drag_region_ looks for it while being constructed.
HostOperations::HostOperations(const ApplicationContext& context, GtkWindow* window, GtkMenuShell* menu_bar,
                               AppHandle& events)
    : context_(context), window_(window), menu_bar_(menu_bar), events_(events), drag_region_(window) {}

bool HostOperations::needs_window(const std::string& key) {
  if (key.rfind("plugin:", 0) != 0) return false;
  const std::string group = split_key(key).first;
  // Files, paths and the system opener are plain work, possibly slow.
  return group != "fs" && group != "path" && group != "shell";
}

Reply HostOperations::run(const std::string& key, const Json& arguments, const std::string& window_label) {
  if (!is_operation_allowed(key, window_label)) return Reply{false, not_allowed_text(key)};
  const auto [group, operation] = split_key(key);
  try {
    return Reply{true, reply_text(run_granted(group, operation, arguments))};
  } catch (const NotSupported&) {
    return Reply{false, page_operations::not_supported_text(key)};
  } catch (const std::exception& error) {
    return Reply{false, error.what()};
  }
}

Json HostOperations::run_granted(const std::string& group, const std::string& operation, const Json& arguments) {
  if (group == "fs") {
    // An empty result means the group does not know the operation; a reply holding JSON null is
    // still a reply.
    if (auto reply = page_operations::run_fs_operation(operation, arguments)) return *reply;
    throw NotSupported{};
  }
  if (group == "path") {
    if (auto reply = page_operations::run_path_operation(operation, arguments)) return *reply;
    throw NotSupported{};
  }
  if (group == "app") return run_app(operation);
  if (group == "dialog") return run_dialog(operation, arguments);
  if (group == "menu") return run_menu(operation, arguments);
  if (group == "window") return run_window(operation);
  if (group == "shell") return run_shell(operation, arguments);
  if (group == "webview") return run_webview(operation, arguments);
  throw NotSupported{};
}

Json HostOperations::run_app(const std::string& operation) {
  if (operation == "version") return context_.identity.version;
  if (operation == "name") return context_.identity.product_name;
  if (operation == "identifier") return context_.identity.identifier;
  if (operation == "host_version") {
    // Asks the WebKit library loaded at run time, which may differ from the headers compiled
    // against.
    return std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) + "." +
           std::to_string(webkit_get_micro_version());
  }
  throw NotSupported{};
}

Json HostOperations::remember_picked(Json chosen) {
  // Null from a cancelled dialog is neither text nor list, so nothing is remembered and it goes
  // back unchanged.
  if (chosen.is_string()) remember_picked_path(chosen.get<std::string>());
  if (chosen.is_array()) {
    for (const Json& path : chosen) {
      if (path.is_string()) remember_picked_path(path.get<std::string>());
    }
  }
  return chosen;
}

namespace {

// A message dialog's texts must be texts: a number would show an empty dialog.
void check_message_arguments(const std::string& operation, const Json& arguments) {
  try {
    // The values read are dropped: the reader serves for its exceptions, which get the operation's
    // name below. show_message_dialog reads the arguments again and would quietly use its
    // fallbacks.
    const RecordReader reader(arguments, "arguments");
    reader.text("message");
    for (const char* optional : {"title", "kind", "okLabel", "cancelLabel"}) reader.optional_text(optional);
  } catch (const JsonReadError& error) {
    throw CommandError("invalid arguments for plugin:dialog|" + operation + ": " + error.what());
  }
}

}  // namespace

Json HostOperations::run_dialog(const std::string& operation, const Json& arguments) {
  const Json options = arguments.value("options", Json::object());
  if (operation == "open") return remember_picked(show_open_dialog(window_, options));
  if (operation == "save") return remember_picked(show_save_dialog(window_, options));
  if (operation == "message" || operation == "ask" || operation == "confirm") {
    check_message_arguments(operation, arguments);
    return show_message_dialog(window_, operation, arguments);
  }
  throw NotSupported{};
}

Json HostOperations::run_menu(const std::string& operation, const Json& arguments) {
  if (operation == "new") {
    const auto items = arguments.find("items");
    if (items == arguments.end() || !items->is_array()) throw CommandError("a menu needs a list of items");
    // Validated before an id is taken, so a refused list leaves no entry. Nothing is shown until a
    // later call sets the menu by its id.
    validate_menu_items(*items);
    const int id = next_menu_id_++;
    menus_[id] = *items;
    return id;
  }
  if (operation == "set_as_app_menu" || operation == "set_as_window_menu") {
    const auto rid = arguments.find("rid");
    const auto menu = rid != arguments.end() && rid->is_number_integer() ? menus_.find(rid->get<int>()) : menus_.end();
    if (menu == menus_.end()) throw CommandError("no menu with that id");
    set_app_menu(menu->second);
    // Only the latest menu is kept; earlier ones are released.
    menus_.erase(menus_.begin(), menu);
    return nullptr;
  }
  throw NotSupported{};
}

void HostOperations::set_app_menu(const Json& items) {
  // The old group must leave the window first, or its shortcuts would stay active beside the new
  // ones; the unref then drops the reference held here.
  if (accelerators_ != nullptr) {
    gtk_window_remove_accel_group(window_, accelerators_);
    g_object_unref(accelerators_);
  }
  accelerators_ = gtk_accel_group_new();
  gtk_window_add_accel_group(window_, accelerators_);
  // The callback captures this, so this object must still exist whenever a menu item is chosen.
  build_menu_bar(menu_bar_, items, accelerators_, [this](const std::string& id) { events_.emit("menu", Json(id)); });
}

Json HostOperations::run_window(const std::string& operation) {
  const bool maximized = gtk_window_is_maximized(window_);
  if (operation == "start_dragging") {
    drag_region_.start_move();
    return nullptr;
  }
  if (operation == "internal_toggle_maximize") {
    drag_region_.toggle_maximize();
    return nullptr;
  }
  if (operation == "center") {
    gtk_window_set_position(window_, GTK_WIN_POS_CENTER_ALWAYS);
    gtk_window_set_position(window_, GTK_WIN_POS_NONE);
    return nullptr;
  }
  if (operation == "title") return gtk_window_get_title(window_);
  if (operation == "is_maximized") return maximized;
  // gboolean is an int: without the cast the page would get 1 or 0 instead of true or false.
  if (operation == "is_focused") return static_cast<bool>(gtk_window_is_active(window_));
  if (operation == "is_visible") return static_cast<bool>(gtk_widget_is_visible(GTK_WIDGET(window_)));
  if (operation == "is_resizable") return static_cast<bool>(gtk_window_get_resizable(window_));
  if (operation == "is_decorated") return static_cast<bool>(gtk_window_get_decorated(window_));
  if (operation == "scale_factor") return gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  if (operation == "inner_size" || operation == "outer_size") {
    gint width = 0, height = 0;
    gtk_window_get_size(window_, &width, &height);
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
    // GTK measures in logical pixels and the reply is in device pixels: 800 by 600 at scale 2 is
    // answered as 1600 by 1200.
    return Json{{"width", width * scale}, {"height", height * scale}};
  }
  throw NotSupported{};
}

Json HostOperations::run_shell(const std::string& operation, const Json& arguments) {
  if (operation != "open") throw NotSupported{};
  // The argument is named path but is treated as a link, and open_in_user_programs throws for a
  // kind that may not be opened.
  open_in_user_programs(RecordReader(arguments, "arguments").text("path"));
  return nullptr;
}

Json HostOperations::run_webview(const std::string& operation, const Json& arguments) {
  if (operation != "create_webview_window") throw NotSupported{};
  // Held here: the reader keeps a reference to the value it reads.
  const Json given = arguments.value("options", Json::object());
  const RecordReader options(given, "options");
  const std::string url = options.text("url");
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), options.optional_text("title").value_or("").c_str());
  // The upper bound fits an int, so the casts lose nothing; without sizes the window opens at 800
  // by 600.
  gtk_window_set_default_size(GTK_WINDOW(window), static_cast<int>(options.optional_integer("width", 1, 100000, "u32").value_or(800)),
                              static_cast<int>(options.optional_integer("height", 1, 100000, "u32").value_or(600)));
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  // A plain view: pages shown here have no bridge to the host.
  GtkWidget* view = webkit_web_view_new();
  // GTK holds a toplevel window until it is destroyed, so no pointer is kept here; the container
  // takes over the view's floating reference.
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url.c_str());
  gtk_widget_show_all(window);
  return nullptr;
}

}  // namespace nubo::host
