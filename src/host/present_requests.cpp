#include "host/present_requests.hpp"

#include <glib-unix.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <cstdio>

#include "core/single_instance.hpp"

namespace nubo::host {

namespace {

// The knock is no event of ours, so GTK has no time of it; under X an older
// time than the last focus change would be ignored, so ask the server for now.
guint32 time_of_request(GtkWindow* window) {
#ifdef GDK_WINDOWING_X11
  GdkWindow* shown = gtk_widget_get_window(GTK_WIDGET(window));
  if (shown != nullptr && GDK_IS_X11_WINDOW(shown)) return gdk_x11_get_server_time(shown);
#endif
  return GDK_CURRENT_TIME;
}

gboolean on_knock(gint listener, GIOCondition, gpointer window) {
  if (take_present_requests(listener) > 0) {
    gtk_window_present_with_time(GTK_WINDOW(window), time_of_request(GTK_WINDOW(window)));
#ifdef NUBO_E2E
    std::fprintf(stderr, "nubo-e2e: window presented for another start\n");
#endif
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

void present_on_knock(int listener, GtkWindow* window) {
  if (listener < 0) return;
  g_unix_fd_add(listener, G_IO_IN, &on_knock, window);
}

}  // namespace nubo::host
