/*
 * Shows a page's alert or confirm as a GTK message window and passes the user's answer back to
 * WebKit later. The signal handler takes a reference to the script dialog and returns at once; the
 * response handler sets the answer, closes the script dialog and gives up that reference.
 */
#include "host/script_dialogs.hpp"

#include <memory>

namespace nubo::host {

namespace {

// Lives as long as the signal connection; it holds its own copy of the title but does not own the
// window.
struct Owner {
  GtkWindow* window;
  std::string title;
};

struct Pending {
  WebKitScriptDialog* dialog;
};

void on_response(GtkDialog* shown, gint response, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  if (webkit_script_dialog_get_dialog_type(pending->dialog) == WEBKIT_SCRIPT_DIALOG_CONFIRM) {
    // Must be set before the close. Any response but OK counts as no, including closing the window
    // without pressing a button.
    webkit_script_dialog_confirm_set_confirmed(pending->dialog, response == GTK_RESPONSE_OK);
  }
  // The page stays blocked in its alert until this answer.
  webkit_script_dialog_close(pending->dialog);
  webkit_script_dialog_unref(pending->dialog);
  gtk_widget_destroy(GTK_WIDGET(shown));
}

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  const auto* owner = static_cast<const Owner*>(data);
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
  // FALSE leaves the other kinds, such as prompts, to WebKit's own handling.
  if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
  const auto flags = static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT);
  const GtkMessageType look = type == WEBKIT_SCRIPT_DIALOG_ALERT ? GTK_MESSAGE_WARNING : GTK_MESSAGE_QUESTION;
  // The message goes through "%s" so that a percent sign in the page's text is not read as a
  // format.
  GtkWidget* shown = gtk_message_dialog_new(owner->window, flags, look, GTK_BUTTONS_NONE, "%s",
                                            webkit_script_dialog_get_message(dialog));
  gtk_window_set_title(GTK_WINDOW(shown), owner->title.c_str());
  // Wide enough for the title and a sentence on a line.
  gtk_window_set_default_size(GTK_WINDOW(shown), 420, -1);
  if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM) gtk_dialog_add_button(GTK_DIALOG(shown), "Cancel", GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(shown), "OK", GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(shown), GTK_RESPONSE_OK);
  // Answered from the main loop, not a nested one: the window keeps drawing meanwhile.
  auto* pending = new Pending{webkit_script_dialog_ref(dialog)};
  g_signal_connect(shown, "response", G_CALLBACK(on_response), pending);
  gtk_widget_show_all(shown);
  // TRUE tells WebKit the dialog is handled here; the reference held in pending keeps it open
  // after this return.
  return TRUE;
}

}  // namespace

void show_script_dialogs_over(WebKitWebView* view, GtkWindow* window, const std::string& title) {
  g_signal_connect_data(view, "script-dialog", G_CALLBACK(on_script_dialog), new Owner{window, title},
                        [](gpointer data, GClosure*) { delete static_cast<Owner*>(data); }, GConnectFlags{});
}

}  // namespace nubo::host
