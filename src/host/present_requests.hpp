#pragma once
// Another start of Nubo knocks on the instance socket; the window comes forward.

#include <gtk/gtk.h>

namespace nubo::host {

// Presents `window` each time a connection arrives on `listener` (a
// non-blocking listening socket that outlives the window's loop).
void present_on_knock(int listener, GtkWindow* window);

}  // namespace nubo::host
