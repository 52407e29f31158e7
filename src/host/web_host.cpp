// The window: its web view, schemes and bridge set up, the start page loaded.
#include "host/web_host.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string_view>

#include "core/ids.hpp"
#include "host/audiostream_scheme.hpp"
#include "host/delivery_gate.hpp"
#include "host/page_origin.hpp"
#include "host/script_dialogs.hpp"
#include "host/website_data.hpp"

namespace nubo::host {

namespace {

// Only the top frame of our own page gets the bridge token (the user script's
// allow list), so frames of other origins cannot call the host.
constexpr const char* kBridgeScriptAllowList[] = {"app://localhost/*", nullptr};

// Hands the page its token, and marks the page's drag regions live: a
// main-button press on an element with data-drag-region (not on a control
// inside it) moves the window, a double press maximises or restores it.
constexpr const char* kBridgeScriptBody = R"JS(
document.addEventListener('mousedown', (event) => {
  if (event.button !== 0) return;
  const target = event.target instanceof Element ? event.target : null;
  if (!target || !target.closest('[data-drag-region]')) return;
  if (target.closest('button, a, input, textarea, select, [role="button"], [contenteditable="true"]')) return;
  const operation = event.detail === 2 ? 'internal_toggle_maximize' : 'start_dragging';
  event.preventDefault();
  window.webkit.messageHandlers.ipc.postMessage(
    JSON.stringify({ cmd: 'plugin:window|' + operation, args: {}, token: window.__nuboBridgeToken }));
});
)JS";

void set_window_icon(GtkWindow* window) {
  // A red disc on a light round badge, drawn once at start.
  constexpr int kSize = 32;
  GObjectRef<GdkPixbuf> icon = GObjectRef<GdkPixbuf>::adopt(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, kSize, kSize));
  guchar* pixels = gdk_pixbuf_get_pixels(icon.get());
  const int stride = gdk_pixbuf_get_rowstride(icon.get());
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const double dx = x + 0.5 - kSize / 2.0, dy = y + 0.5 - kSize / 2.0;
      const double distance = dx * dx + dy * dy;
      guchar* pixel = pixels + y * stride + x * 4;
      const bool disc = distance <= 10.0 * 10.0, badge = distance <= 15.5 * 15.5;
      pixel[0] = disc ? 0xE7 : 0xF5;
      pixel[1] = disc ? 0x00 : 0xF5;
      pixel[2] = disc ? 0x0B : 0xF5;
      pixel[3] = badge ? 0xFF : 0x00;
    }
  }
  gtk_window_set_icon(window, icon.get());
}

#ifdef NUBO_E2E
WebKitWebView* main_view_for_automation = nullptr;

GtkWidget* on_automation_create_view(WebKitAutomationSession*, gpointer) {
  return GTK_WIDGET(main_view_for_automation);
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "Nubo");
  webkit_application_info_set_version(info, NUBO_VERSION_MAJOR, NUBO_VERSION_MINOR, NUBO_VERSION_PATCH);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), nullptr);
}
#endif

}  // namespace

WebHost::WebHost(const ApplicationContext& context) : context_(context), bridge_token_(random_hex(32)) {}


void WebHost::prepare(Dispatcher& dispatcher) {
  dispatcher_ = &dispatcher;
  web_context_ = application_web_context();
  webkit_web_context_register_uri_scheme(web_context_, "app", &WebHost::on_page_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, "app");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "app");
  register_audiostream_scheme(web_context_);

  webkit_web_context_register_uri_scheme(web_context_, "asset", &WebHost::on_asset_request, this, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(security, "asset");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "asset");

  content_manager_ = GObjectRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  const std::string bridge_script =
      "window.__nuboBridgeToken = " + Json(bridge_token_).dump() + ";\n" + kBridgeScriptBody;
  WebKitUserScript* bridge = webkit_user_script_new(bridge_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                    kBridgeScriptAllowList, nullptr);
  webkit_user_content_manager_add_script(content_manager_.get(), bridge);
  webkit_user_script_unref(bridge);
  webkit_user_content_manager_register_script_message_handler_with_reply(content_manager_.get(), "ipc", nullptr);
  g_signal_connect(content_manager_.get(), "script-message-with-reply-received::ipc",
                   G_CALLBACK(&WebHost::on_ipc_message), this);
#ifdef NUBO_E2E
  // For the start-up benchmark: the root's fade still runs, but from 0.99, so each
  // paint reaches the screen in its own colours and a watcher can time it.
  if (std::getenv("NUBO_E2E_OPAQUE_FADE") != nullptr) {
    WebKitUserStyleSheet* opaque = webkit_user_style_sheet_new(
        "@keyframes nubo-e2e-opaque-fade { from { opacity: 0.99; } to { opacity: 1; } }\n"
        "#root.splash-fade-in { animation-name: nubo-e2e-opaque-fade !important; }",
        WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(content_manager_.get(), opaque);
    webkit_user_style_sheet_unref(opaque);
  }
  // For the benchmarks: a script of theirs that runs before the page's own, on
  // every load, so it can watch the page from its very start.
  if (const char* path = std::getenv("NUBO_E2E_START_SCRIPT")) {
    std::ifstream file(path);
    const std::string source((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_manager_.get(), script);
    webkit_user_script_unref(script);
  }
  webkit_web_context_set_automation_allowed(web_context_, TRUE);
  g_signal_connect(web_context_, "automation-started", G_CALLBACK(on_automation_started), nullptr);
#endif
}

void WebHost::create_window() {
  const WindowConfig& config = context_.windows.front();
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_,
                                       "user-content-manager", content_manager_.get(),
#ifdef NUBO_E2E
                                       "is-controlled-by-automation", TRUE,
#endif
                                       nullptr));
  g_signal_connect(view_, "load-changed", G_CALLBACK(&WebHost::on_load_changed), this);
  stream_delivery_gate().set_round_trip([view = view_](std::function<void()> arrived) {
    // Sent down the same line as the streams' data, so its answer comes after them.
    webkit_web_view_evaluate_javascript(
        view, "0", -1, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<std::function<void()>> done(static_cast<std::function<void()>*>(data));
          GError* error = nullptr;
          if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error)) {
            g_object_unref(value);
          }
          if (error != nullptr) g_error_free(error);
          (*done)();
        },
        new std::function<void()>(std::move(arrived)));
  });
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&WebHost::on_decide_policy), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(&WebHost::on_web_process_terminated), this);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(window_, config.label.c_str());
  gtk_window_set_title(GTK_WINDOW(window_), config.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), config.width, config.height);
  GdkGeometry limits{};
  limits.min_width = config.min_width;
  limits.min_height = config.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &limits, GDK_HINT_MIN_SIZE);
  set_window_icon(GTK_WINDOW(window_));

  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* menu_bar = gtk_menu_bar_new();
  gtk_box_pack_start(GTK_BOX(column), menu_bar, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), GTK_WIDGET(view_), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window_), column);
  column_ = column;
  operations_ = std::make_unique<HostOperations>(context_, GTK_WINDOW(window_), GTK_MENU_SHELL(menu_bar), *this);
  g_signal_connect(window_, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  show_script_dialogs_over(view_, GTK_WINDOW(window_), context_.identity.product_name);
#ifdef NUBO_E2E
  main_view_for_automation = view_;
  g_signal_connect_swapped(view_, "close", G_CALLBACK(gtk_widget_destroy), window_);
#endif

  start_address_ = std::string(kAppOrigin) + config.url;
  load_start_page();
  gtk_widget_show_all(window_);
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

// The start document is handed to the view with its address rather than fetched through the
// scheme: a document of our own scheme reaches the page about 40 ms later at start, before
// anything can paint. What it loads still comes through the scheme.
void WebHost::load_start_page() {
  const std::string& address = start_address_;
  ServedPageFile file;
  try {
    file = context_.pages.serve(address.substr(std::string_view(kAppOriginName).size()));
  } catch (const std::exception&) {
    // The scheme answers with the failure, as it does for any file it cannot read.
    webkit_web_view_load_uri(view_, address.c_str());
    return;
  }
  GBytes* bytes = g_bytes_new(file.bytes.data(), file.bytes.size());
  webkit_web_view_load_bytes(view_, bytes, file.content_type.c_str(), "UTF-8", address.c_str());
  g_bytes_unref(bytes);
}

void WebHost::show_failure_message(const std::string& text) {
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 60);
  gtk_label_set_selectable(GTK_LABEL(label), TRUE);
  gtk_widget_set_name(label, "failure-message");
  gtk_widget_set_margin_start(label, 24);
  gtk_widget_set_margin_end(label, 24);
  gtk_widget_hide(GTK_WIDGET(view_));
  gtk_box_pack_start(GTK_BOX(column_), label, TRUE, TRUE, 0);
  gtk_widget_show(label);
}

void WebHost::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  // A reloaded page has no listeners until it calls again.
  if (event != WEBKIT_LOAD_STARTED) return;
  auto* host = static_cast<WebHost*>(self);
  host->page_listening_ = false;
  host->large_replies_.clear();
  if (host->page_load_begun_) host->page_load_begun_();
}

void WebHost::exit(int code) {
  if (before_exit_) before_exit_();
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(code);
}

}  // namespace nubo::host
