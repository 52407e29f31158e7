#pragma once
// The native menu bar, built whole from the page's description.

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "core/json_read.hpp"

namespace nubo::host {

// Items: {id, text, accelerator?, enabled?} | {separator: true} | {text, items: [...]}.
// Throws CommandError naming the first item that is neither.
void validate_menu_items(const Json& items);

// Replaces the bar's menus; a click on an item calls `on_click` with its id.
void build_menu_bar(GtkMenuShell* bar, const Json& items, GtkAccelGroup* accelerators,
                    std::function<void(const std::string&)> on_click);

}  // namespace nubo::host
