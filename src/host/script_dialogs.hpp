#pragma once
// The page's alert and confirm dialogs as the application's own message windows, titled with
// its name, instead of the web view's "JavaScript - <address>" overlay.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace nubo::host {

// Shows `view`'s alerts and confirms over `window`, titled `title`.
void show_script_dialogs_over(WebKitWebView* view, GtkWindow* window, const std::string& title);

}  // namespace nubo::host
