/*
 * Turns the page's JSON options into GTK dialogs and their outcome back into JSON. Both choosers
 * take the same path: build the native dialog, add filters, set the starting place, run it, then
 * read the selection; a response other than accept yields null. Options are read leniently, a
 * missing or mistyped one counting as not given. The run calls block in a nested main loop, so
 * other GTK events are still handled meanwhile, and callers must be on the GTK thread.
 */
#include "host/gtk_dialogs.hpp"

#include "host/glib_util.hpp"

namespace nubo::host {

namespace {

// An empty text counts as given and is returned as it is; only a missing name or a value of
// another type brings the fallback.
std::string text_option(const Json& options, const char* name, const std::string& fallback = "") {
  const auto it = options.find(name);
  return it != options.end() && it->is_string() ? it->get<std::string>() : fallback;
}

bool flag_option(const Json& options, const char* name) {
  const auto it = options.find(name);
  return it != options.end() && it->is_boolean() && it->get<bool>();
}

void add_filters(GtkFileChooser* chooser, const Json& options) {
  const auto filters = options.find("filters");
  if (filters == options.end() || !filters->is_array()) return;
  for (const Json& entry : *filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, text_option(entry, "name").c_str());
    const auto extensions = entry.find("extensions");
    if (extensions != entry.end() && extensions->is_array()) {
      for (const Json& extension : *extensions) {
        if (!extension.is_string()) continue;
        // Match the extension in any letter case, as file choosers elsewhere do.
        std::string pattern = "*.";
        for (char c : extension.get<std::string>()) {
          const char lower = static_cast<char>(g_ascii_tolower(c)), upper = static_cast<char>(g_ascii_toupper(c));
          // Letters become a two-letter class and everything else stays: "mp3" gives
          // "*.[mM][pP]3". The ASCII functions leave the bytes of other UTF-8 letters alone, so
          // those match only as written.
          pattern += lower == upper ? std::string(1, c) : std::string("[") + lower + upper + "]";
        }
        gtk_file_filter_add_pattern(filter, pattern.c_str());
      }
    }
    gtk_file_chooser_add_filter(chooser, filter);  // the chooser takes the floating reference
  }
}

void set_start(GtkFileChooser* chooser, const Json& options, bool saving) {
  const std::string start = text_option(options, "defaultPath");
  if (start.empty()) return;
  // An existing folder is opened itself. Anything else is split: "/data/notes.txt" starts in
  // "/data", and a save dialog also proposes "notes.txt".
  if (g_file_test(start.c_str(), G_FILE_TEST_IS_DIR)) {
    gtk_file_chooser_set_current_folder(chooser, start.c_str());
    return;
  }
  char* folder = g_path_get_dirname(start.c_str());
  char* name = g_path_get_basename(start.c_str());
  // If the parent folder does not exist either, the chooser keeps its own starting folder, but a
  // save dialog still proposes the name.
  if (g_file_test(folder, G_FILE_TEST_IS_DIR)) gtk_file_chooser_set_current_folder(chooser, folder);
  if (saving) gtk_file_chooser_set_current_name(chooser, name);
  g_free(folder);
  g_free(name);
}

Json chosen_paths(GtkFileChooser* chooser, bool multiple) {
  if (!multiple) {
    // GTK hands over an allocated string, or null when the choice has no local path; Json copies
    // the text, so the string is freed here.
    char* path = gtk_file_chooser_get_filename(chooser);
    Json reply = path != nullptr ? Json(path) : Json();
    g_free(path);
    return reply;
  }
  Json list = Json::array();
  GSList* paths = gtk_file_chooser_get_filenames(chooser);
  for (GSList* node = paths; node != nullptr; node = node->next) list.push_back(static_cast<char*>(node->data));
  g_slist_free_full(paths, g_free);
  return list;
}

}  // namespace

Json show_open_dialog(GtkWindow* parent, const Json& options) {
  const bool directory = flag_option(options, "directory"), multiple = flag_option(options, "multiple");
  const std::string title = text_option(options, "title", directory ? "Select Folder" : "Open File");
  // A native dialog is a plain object and not a widget: the caller owns the reference, and adopt
  // sees it dropped on every way out.
  GObjectRef<GtkFileChooserNative> dialog = GObjectRef<GtkFileChooserNative>::adopt(gtk_file_chooser_native_new(
      title.c_str(), parent,
      directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr));
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog.get());
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  add_filters(chooser, options);
  set_start(chooser, options, false);
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog.get())) != GTK_RESPONSE_ACCEPT) return nullptr;
  return chosen_paths(chooser, multiple);
}

Json show_save_dialog(GtkWindow* parent, const Json& options) {
  const std::string title = text_option(options, "title", "Save File");
  GObjectRef<GtkFileChooserNative> dialog = GObjectRef<GtkFileChooserNative>::adopt(
      gtk_file_chooser_native_new(title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr));
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog.get());
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  add_filters(chooser, options);
  set_start(chooser, options, true);
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog.get())) != GTK_RESPONSE_ACCEPT) return nullptr;
  return chosen_paths(chooser, false);
}

Json show_message_dialog(GtkWindow* parent, const std::string& kind, const Json& arguments) {
  const std::string message = text_option(arguments, "message");
  const std::string level = text_option(arguments, "kind", "info");
  const GtkMessageType type = level == "error" ? GTK_MESSAGE_ERROR : level == "warning" ? GTK_MESSAGE_WARNING : GTK_MESSAGE_INFO;
  // The message goes through "%s" so that a percent sign in it is shown and not read as a format.
  // No stock buttons, since the labels come from the arguments.
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE, "%s", message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), text_option(arguments, "title", "Nubo").c_str());
  if (kind == "message") {
    gtk_dialog_add_button(GTK_DIALOG(dialog), text_option(arguments, "okLabel", "OK").c_str(), GTK_RESPONSE_OK);
  } else {
    const bool ask = kind == "ask";
    gtk_dialog_add_button(GTK_DIALOG(dialog), text_option(arguments, "cancelLabel", ask ? "No" : "Cancel").c_str(),
                          GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(dialog), text_option(arguments, "okLabel", ask ? "Yes" : "OK").c_str(),
                          GTK_RESPONSE_OK);
  }
  const int response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  if (kind == "message") return nullptr;
  // Closing the box gives a response other than OK, so it answers false just like the cancel
  // button.
  return response == GTK_RESPONSE_OK;
}

}  // namespace nubo::host
