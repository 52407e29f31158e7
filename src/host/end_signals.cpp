#include "host/end_signals.hpp"

#include <glib-unix.h>

#include <csignal>

namespace nubo::host {

namespace {

// Cleared when the window goes, so a later signal finds nothing to close:
// the end is under way already.
GtkWindow* window_to_close = nullptr;

// The same way out as the window's close button, so the same wait follows.
gboolean on_end_signal(gpointer) {
  if (window_to_close != nullptr) gtk_widget_destroy(GTK_WIDGET(window_to_close));
  return G_SOURCE_CONTINUE;
}

}  // namespace

void close_window_on_end_signals(GtkWindow* window) {
  window_to_close = window;
  g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&window_to_close));
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal, &on_end_signal, nullptr);
}

}  // namespace nubo::host
