/*
 * Turns a JSON description of menus into GTK widgets in two separate passes: one that only checks
 * and throws, and one that empties the bar and fills it again. The building pass repeats none of
 * the checks, so a description has to be validated before the bar is rebuilt from it. Submenus are
 * built by recursion, and every clickable item shares one click handler while carrying its own id.
 */
#include "host/menu_builder.hpp"

#include <map>
#include <memory>

#include "core/errors.hpp"
#include "page_operations/accelerators.hpp"

namespace nubo::host {

namespace {

using ClickHandler = std::function<void(const std::string&)>;

// Owned by the signal connection of one menu item. The shared pointer keeps the handler alive
// until the last item using it is gone.
struct ItemAction {
  std::string id;
  std::shared_ptr<ClickHandler> on_click;
};

void on_item_activate(GtkMenuItem*, gpointer data) {
  const auto* action = static_cast<ItemAction*>(data);
  (*action->on_click)(action->id);
}

// Runs when GTK drops the connection, such as when a rebuild destroys the item.
void free_action(gpointer data, GClosure*) {
  std::unique_ptr<ItemAction> owned(static_cast<ItemAction*>(data));
}

// A missing member and one that is not a string both give an empty string, so an id of 5 is
// refused like no id at all.
std::string member(const Json& item, const char* name) {
  const auto it = item.find(name);
  return it != item.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool is_separator(const Json& item) { return item.value("separator", false) == true; }
bool is_submenu(const Json& item) { return item.contains("items"); }

GtkWidget* build_menu(const Json& items, GtkAccelGroup* accelerators, const std::shared_ptr<ClickHandler>& on_click);

GtkWidget* build_item(const Json& item, GtkAccelGroup* accelerators, const std::shared_ptr<ClickHandler>& on_click) {
  if (is_separator(item)) return gtk_separator_menu_item_new();
  GtkWidget* widget = gtk_menu_item_new_with_label(member(item, "text").c_str());
  // A submenu returns early: its own enabled, accelerator and id are not read.
  if (is_submenu(item)) {
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), build_menu(item["items"], accelerators, on_click));
    return widget;
  }
  gtk_widget_set_sensitive(widget, item.value("enabled", true) == true);
  const std::string accelerator = page_operations::gtk_accelerator_text(member(item, "accelerator"));
  if (!accelerator.empty()) {
    guint key = 0;
    GdkModifierType modifiers{};
    gtk_accelerator_parse(accelerator.c_str(), &key, &modifiers);
    // The parser leaves the key at 0 for text it cannot read; the item is then built without a
    // shortcut.
    if (key != 0) gtk_widget_add_accelerator(widget, "activate", accelerators, key, modifiers, GTK_ACCEL_VISIBLE);
  }
  auto action = std::make_unique<ItemAction>(ItemAction{member(item, "id"), on_click});
  g_signal_connect_data(widget, "activate", G_CALLBACK(on_item_activate), action.release(), free_action,
                        GConnectFlags{});
  return widget;
}

GtkWidget* build_menu(const Json& items, GtkAccelGroup* accelerators, const std::shared_ptr<ClickHandler>& on_click) {
  GtkWidget* menu = gtk_menu_new();
  gtk_menu_set_accel_group(GTK_MENU(menu), accelerators);
  for (const Json& item : items) gtk_menu_shell_append(GTK_MENU_SHELL(menu), build_item(item, accelerators, on_click));
  return menu;
}

}  // namespace

void validate_menu_items(const Json& items) {
  for (const Json& item : items) {
    // Comes first because the member lookups below need an object.
    if (!item.is_object()) throw CommandError("a menu item must be an object");
    if (is_separator(item)) continue;
    if (member(item, "text").empty()) throw CommandError("a menu item needs a text");
    // An empty list passes, and a submenu needs no id because only its leaves report clicks.
    if (is_submenu(item)) {
      if (!item["items"].is_array()) throw CommandError("the submenu " + member(item, "text") + " needs a list of items");
      validate_menu_items(item["items"]);
    } else if (member(item, "id").empty()) {
      throw CommandError("the menu item " + member(item, "text") + " needs an id");
    }
  }
}

void build_menu_bar(GtkMenuShell* bar, const Json& items, GtkAccelGroup* accelerators,
                    std::function<void(const std::string&)> on_click) {
  GList* old = gtk_container_get_children(GTK_CONTAINER(bar));
  // The list is a copy of the bar's children, so destroying them does not disturb the walk; only
  // its nodes are left to free.
  for (GList* node = old; node != nullptr; node = node->next) gtk_widget_destroy(GTK_WIDGET(node->data));
  g_list_free(old);
  auto handler = std::make_shared<ClickHandler>(std::move(on_click));
  for (const Json& item : items) gtk_menu_shell_append(bar, build_item(item, accelerators, handler));
  gtk_widget_show_all(GTK_WIDGET(bar));
}

}  // namespace nubo::host
