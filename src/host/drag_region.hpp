#pragma once
// The window's drag regions as the host sees them: the page reports a main-button press on
// a region and the host starts a move from it; the window manager then holds the pointer, so
// the page never sees a second press, and the host itself takes one that follows within the
// desktop's double-click time and distance as a double click that maximises or restores.

#include <gtk/gtk.h>

#include <optional>

namespace nubo::host {

class DragRegion {
 public:
  explicit DragRegion(GtkWindow* window);
  DragRegion(const DragRegion&) = delete;
  DragRegion& operator=(const DragRegion&) = delete;
  ~DragRegion();

  // Moves the window from the press the page has just reported on a drag region.
  void start_move();
  // Maximises the window, or restores it when it is maximised.
  void toggle_maximize();

 private:
  struct Press {
    guint32 time;
    double x_root;
    double y_root;
  };

  static gboolean on_button(GtkWidget* view, GdkEvent* event, gpointer self);
  bool is_second_press(const Press& press) const;

  GtkWindow* window_;
  GtkWidget* view_;
  gulong press_handler_ = 0;
  gulong release_handler_ = 0;
  std::optional<Press> last_press_;
  std::optional<Press> region_press_;
  // The rest of a double click taken here is kept from the page too.
  bool swallowing_ = false;
  // Whether the main button is still down on the view: once the window manager moves the
  // window, the view never sees its release.
  bool button_down_ = false;
};

}  // namespace nubo::host
