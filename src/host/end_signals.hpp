#pragma once
// A logout, a shutdown or Ctrl+C in a terminal ends the process the way
// closing the window does: the window goes at once, and the work the user
// asked for (a backup) is waited for before the process ends.

#include <gtk/gtk.h>

namespace nubo::host {

// From now on SIGTERM, SIGINT and SIGHUP close `window` on the window's loop.
void close_window_on_end_signals(GtkWindow* window);

}  // namespace nubo::host
