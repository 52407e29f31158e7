/*
 * Tells a window drag from a double click by joining button events on the web view with the page's
 * later report that a press fell on a drag region. on_button keeps a first press in last_press_
 * and lets the page have it; start_move copies it to region_press_ and starts the move. A press
 * close enough to region_press_ toggles the maximised state and is withheld from the page. These
 * fields have no lock, so everything here belongs on the GTK thread.
 */
#include "host/drag_region.hpp"

#include <webkit2/webkit2.h>

#include <cmath>

namespace nubo::host {

namespace {

// The web view inside the window, which takes every press for the page.
GtkWidget* find_view(GtkWidget* widget) {
  if (WEBKIT_IS_WEB_VIEW(widget)) return widget;
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  GtkWidget* found = nullptr;
  for (GList* node = children; node != nullptr && found == nullptr; node = node->next) {
    found = find_view(GTK_WIDGET(node->data));
  }
  g_list_free(children);
  return found;
}

}  // namespace

// The view is looked for once, here, so it must already be in the window; without one no press is
// recorded and start_move uses the pointer's position.
DragRegion::DragRegion(GtkWindow* window) : window_(window), view_(find_view(GTK_WIDGET(window))) {
  // Ahead of the view's own handler, which hands every press to the page.
  if (view_ != nullptr) {
    // Cleared by GObject if the view goes first.
    g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
    press_handler_ = g_signal_connect(view_, "button-press-event", G_CALLBACK(&DragRegion::on_button), this);
    release_handler_ = g_signal_connect(view_, "button-release-event", G_CALLBACK(&DragRegion::on_button), this);
  }
}

DragRegion::~DragRegion() {
  // Null when no view was found or it was destroyed first, taking its handlers along; otherwise
  // they must be cut, as they hold this object's address.
  if (view_ == nullptr) return;
  g_signal_handler_disconnect(view_, press_handler_);
  g_signal_handler_disconnect(view_, release_handler_);
  g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
}

void DragRegion::start_move() {
  // Set before the early return below, so a quick click on a region still counts as the first half
  // of a double click.
  region_press_ = last_press_;
  // A quick click is over before the page's report arrives: nothing to move then.
  if (last_press_ && !button_down_) return;
  if (last_press_) {
    gtk_window_begin_move_drag(window_, 1, static_cast<gint>(last_press_->x_root),
                               static_cast<gint>(last_press_->y_root), last_press_->time);
    return;
  }
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(window_)));
  gint x = 0, y = 0;
  gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
  gtk_window_begin_move_drag(window_, 1, x, y, GDK_CURRENT_TIME);
}

void DragRegion::toggle_maximize() {
  gtk_window_is_maximized(window_) ? gtk_window_unmaximize(window_) : gtk_window_maximize(window_);
}

bool DragRegion::is_second_press(const Press& press) const {
  if (!region_press_) return false;
  gint time_limit = 400, distance_limit = 5;
  g_object_get(gtk_widget_get_settings(GTK_WIDGET(window_)), "gtk-double-click-time", &time_limit,
               "gtk-double-click-distance", &distance_limit, nullptr);
  // Unsigned, so it survives a wrap of the event clock: 100 after 4294967290 gives 106 ms.
  const guint32 elapsed = press.time - region_press_->time;
  return elapsed <= static_cast<guint32>(time_limit) &&
         std::fabs(press.x_root - region_press_->x_root) <= distance_limit &&
         std::fabs(press.y_root - region_press_->y_root) <= distance_limit;
}

gboolean DragRegion::on_button(GtkWidget*, GdkEvent* event, gpointer self) {
  auto* region = static_cast<DragRegion*>(self);
  const GdkEventType type = gdk_event_get_event_type(event);
  if (type != GDK_BUTTON_PRESS && type != GDK_2BUTTON_PRESS && type != GDK_3BUTTON_PRESS &&
      type != GDK_BUTTON_RELEASE) {
    return FALSE;
  }
  const auto* button = reinterpret_cast<const GdkEventButton*>(event);
  if (button->button != 1) return FALSE;
  // GTK reports a double press in addition to the second plain press, so while swallowing_ is set
  // that event and the release are both kept back; the release ends it.
  if (type != GDK_BUTTON_PRESS) {
    const bool swallow = region->swallowing_;
    if (type == GDK_BUTTON_RELEASE) {
      region->swallowing_ = false;
      region->button_down_ = false;
    }
    return swallow ? TRUE : FALSE;
  }
  region->button_down_ = true;
  const Press press{button->time, button->x_root, button->y_root};
  region->swallowing_ = false;
  if (region->is_second_press(press)) {
    region->region_press_.reset();
    region->last_press_.reset();
    region->swallowing_ = true;
    region->toggle_maximize();
    return TRUE;
  }
  // A new press starts unarmed: only the page's report through start_move makes it a region press.
  region->region_press_.reset();
  region->last_press_ = press;
  return FALSE;
}

}  // namespace nubo::host
