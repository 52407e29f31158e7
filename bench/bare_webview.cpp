// A bare WebKitGTK window that loads a page of one colour whose script posts one
// message; the start-up benchmark times its first message and its first paint
// against the application's.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

namespace {

gboolean on_message(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*, gpointer) {
  std::fprintf(stderr, "bare-webview: first ipc message\n");
  std::fflush(stderr);
  return TRUE;
}

}  // namespace

int main() {
  gtk_init(nullptr, nullptr);
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "ipc", nullptr);
  g_signal_connect(manager, "script-message-with-reply-received::ipc", G_CALLBACK(on_message), nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1024, 600);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", manager, nullptr));
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view),
                            "<!doctype html><html><body style=\"background:#e7000b\"><script>"
                            "window.webkit.messageHandlers.ipc.postMessage('ready');"
                            "</script></body></html>",
                            "http://localhost/");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
