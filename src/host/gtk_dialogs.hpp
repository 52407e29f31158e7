#pragma once
// Native dialogs for the page: file choosers and message boxes, run modally.

#include <gtk/gtk.h>

#include <string>

#include "core/json_read.hpp"

namespace nubo::host {

// options: {title?, directory?, multiple?, defaultPath?, filters?: [{name, extensions}]}.
// A path, a list of paths when multiple, or null when cancelled.
Json show_open_dialog(GtkWindow* parent, const Json& options);

// options: {title?, defaultPath?, filters?}. A path, or null when cancelled.
Json show_save_dialog(GtkWindow* parent, const Json& options);

// kind "message" (OK, answers null), "ask" (Yes/No) or "confirm" (OK/Cancel), answering a bool.
// arguments: {message, title?, kind?: "info"|"warning"|"error", okLabel?, cancelLabel?}.
Json show_message_dialog(GtkWindow* parent, const std::string& kind, const Json& arguments);

}  // namespace nubo::host
