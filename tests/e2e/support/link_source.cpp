// A window of another program that offers a link to drag, as a browser's
// address bar does: text/uri-list and text/plain. The end-to-end tests drag
// from it onto Nubo's window with the real pointer.
//   nubo-e2e-link-source <url>

#include <gtk/gtk.h>

#include <string>

namespace {

std::string dragged_link;

void on_drag_data_get(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint info, guint, gpointer) {
  if (info == 0) {
    gchar* uris[] = {const_cast<gchar*>(dragged_link.c_str()), nullptr};
    gtk_selection_data_set_uris(data, uris);
  } else {
    gtk_selection_data_set_text(data, dragged_link.c_str(), -1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc != 2) {
    g_printerr("usage: nubo-e2e-link-source <url>\n");
    return 2;
  }
  dragged_link = argv[1];
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Nubo link source");
  gtk_window_set_default_size(GTK_WINDOW(window), 240, 160);
  gtk_window_move(GTK_WINDOW(window), 0, 0);
  GtkWidget* box = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(box), gtk_label_new(argv[1]));
  gtk_container_add(GTK_CONTAINER(window), box);
  const GtkTargetEntry targets[] = {{const_cast<gchar*>("text/uri-list"), 0, 0},
                                    {const_cast<gchar*>("text/plain"), 0, 1}};
  const auto actions = static_cast<GdkDragAction>(GDK_ACTION_COPY | GDK_ACTION_LINK);
  gtk_drag_source_set(box, GDK_BUTTON1_MASK, targets, G_N_ELEMENTS(targets), actions);
  g_signal_connect(box, "drag-data-get", G_CALLBACK(on_drag_data_get), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
