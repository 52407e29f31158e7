#include "host/web_host.hpp"

#include <gio/gunixinputstream.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "commands/settings/config_file.hpp"
#include "core/file_io.hpp"
#include "core/ids.hpp"
#include "host/audiostream_scheme.hpp"
#include "host/script_dialogs.hpp"
#include "host/website_data.hpp"
#include "page_operations/asset_paths.hpp"

namespace nubo::host {

namespace {

constexpr const char* kAppOrigin = "app://localhost/";
constexpr const char* kAppOriginName = "app://localhost";

constexpr const char* kBridgeRefusalText = "the bridge answers only the application's own page";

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

std::string new_bridge_token() {
  unsigned char bytes[32];
  secure_random_bytes(bytes, sizeof bytes);
  static const char digits[] = "0123456789abcdef";
  std::string token;
  for (unsigned char byte : bytes) {
    token += digits[byte >> 4];
    token += digits[byte & 0xF];
  }
  return token;
}

// Compares without stopping at the first difference.
bool same_token(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

// The reply handle of one page call; answered once, on the GTK thread.
using ReplyHandle = std::shared_ptr<WebKitScriptMessageReply>;

ReplyHandle keep_reply(WebKitScriptMessageReply* reply) {
  return ReplyHandle(webkit_script_message_reply_ref(reply), &webkit_script_message_reply_unref);
}

// The page's script context, kept alive until a later answer is given.
using ScriptContext = std::shared_ptr<GObjectRef<JSCContext>>;

// Handed back as a JS string the page parses: a JS value built here would
// reach the page with its object keys reordered. Runs on the GTK thread.
void answer(const ReplyHandle& handle, const ScriptContext& context, std::unique_ptr<std::string> text) {
  // Handed over rather than copied: a list reply can be tens of megabytes.
  GBytes* bytes = g_bytes_new_with_free_func(
      text->data(), text->size(), [](gpointer owned) { delete static_cast<std::string*>(owned); }, text.get());
  text.release();
  GObjectRef<JSCValue> value = GObjectRef<JSCValue>::adopt(jsc_value_new_string_from_bytes(context->get(), bytes));
  g_bytes_unref(bytes);
  webkit_script_message_reply_return_value(handle.get(), value.get());
}

// Callable from any thread, once: the envelope is written where the reply is
// made, so the GTK thread only hands the finished text over.
Responder responder_for(JSCValue* message, WebKitScriptMessageReply* reply) {
  ReplyHandle handle = keep_reply(reply);
  auto context = std::make_shared<GObjectRef<JSCContext>>(
      GObjectRef<JSCContext>::share(jsc_value_get_context(message)));
  auto answered = std::make_shared<std::atomic_flag>();
  return [handle, context, answered](Reply result) {
    if (answered->test_and_set()) return;
    // Shared only to fit a copyable work item; moved out, not copied, on arrival.
    auto text = std::make_shared<std::string>(reply_envelope(std::move(result)));
    run_on_main_thread([handle, context, text] {
      answer(handle, context, std::make_unique<std::string>(std::move(*text)));
    });
  };
}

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

WebHost::WebHost(const ApplicationContext& context) : context_(context), bridge_token_(new_bridge_token()) {}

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

  const std::string start = std::string(kAppOrigin) + config.url;
  webkit_web_view_load_uri(view_, start.c_str());
  gtk_widget_show_all(window_);
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

void WebHost::on_page_request(WebKitURISchemeRequest* request, gpointer self) {
  const auto* host = static_cast<WebHost*>(self);
  try {
    ServedPageFile file = host->context_.pages.serve(webkit_uri_scheme_request_get_path(request));
    GBytes* bytes = g_bytes_new(file.bytes.data(), file.bytes.size());
    GObjectRef<GInputStream> stream = GObjectRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);
    GObjectRef<WebKitURISchemeResponse> response = GObjectRef<WebKitURISchemeResponse>::adopt(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(file.bytes.size())));
    webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
    webkit_uri_scheme_response_set_content_type(response.get(), file.content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", file.content_type.c_str());
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
  } catch (const std::exception& error) {
    GError* failure = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, error.what());
    webkit_uri_scheme_request_finish_error(request, failure);
    g_error_free(failure);
  }
}

namespace {

void finish_without_body(WebKitURISchemeRequest* request, guint status, const char* reason) {
  GObjectRef<GInputStream> empty = GObjectRef<GInputStream>::adopt(g_memory_input_stream_new());
  GObjectRef<WebKitURISchemeResponse> response =
      GObjectRef<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(empty.get(), 0));
  webkit_uri_scheme_response_set_status(response.get(), status, reason);
  // Our page may read why; no other origin may.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", kAppOriginName);
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// The library folder as the configuration names it now; none when unreadable.
std::optional<std::filesystem::path> configured_library_folder() {
  try {
    return std::filesystem::path(read_config_file().library_path);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

// Files are served only to our page in the main view: a page of another
// origin there, or another view, gets nothing.
bool WebHost::asset_request_from_our_page(WebKitURISchemeRequest* request) const {
  return webkit_uri_scheme_request_get_web_view(request) == view_ && from_app_origin();
}

void WebHost::on_asset_request(WebKitURISchemeRequest* request, gpointer self) {
  const auto* host = static_cast<WebHost*>(self);
  if (!host->asset_request_from_our_page(request)) {
    finish_without_body(request, 403, "Forbidden");
    return;
  }
  const std::string path = page_operations::asset_request_path(webkit_uri_scheme_request_get_path(request));
  // A pipe, device, socket or folder is never opened for reading.
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    finish_without_body(request, 404, "Not Found");
    return;
  }
  if (!page_operations::asset_path_allowed(path, configured_library_folder())) {
    finish_without_body(request, 403, "Forbidden");
    return;
  }
  UniqueFd file;
  try {
    file = open_regular_file(path);
  } catch (const std::exception&) {
    finish_without_body(request, 404, "Not Found");
    return;
  }
  if (::fstat(file.get(), &status) != 0) {
    finish_without_body(request, 404, "Not Found");
    return;
  }
  // Streamed from disk: large media files are never held whole in memory.
  GObjectRef<GInputStream> stream = GObjectRef<GInputStream>::adopt(g_unix_input_stream_new(file.release(), TRUE));
  const std::string type = page_operations::asset_content_type(path);
  GObjectRef<WebKitURISchemeResponse> response = GObjectRef<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(status.st_size)));
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  // The page shows how much of a long file it has read.
  soup_message_headers_append(headers, "Content-Length", std::to_string(status.st_size).c_str());
  // Our page is of another origin than asset://; only it may read the file.
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", kAppOriginName);
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// The main view never leaves our page: a dropped link, a location change or a
// form sent elsewhere is refused, and a link the user clicks goes to the
// system's opener. WebKit asks here only for the main frame.
gboolean WebHost::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer) {
  const bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  if (!new_window && type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const bool clicked = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
                       webkit_navigation_action_is_user_gesture(action);
  switch (page_operations::navigation_verdict(uri != nullptr ? uri : "", new_window, clicked)) {
    case page_operations::NavigationVerdict::load:
      return FALSE;
    case page_operations::NavigationVerdict::open_outside:
      try {
        open_in_user_programs(uri);
      } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
      }
      break;
    case page_operations::NavigationVerdict::refuse:
#ifdef NUBO_E2E
      std::fprintf(stderr, "nubo-e2e: navigation refused: %s\n", uri != nullptr ? uri : "");
#endif
      break;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

bool WebHost::from_app_origin() const {
  const char* uri = webkit_web_view_get_uri(view_);
  return uri != nullptr && g_str_has_prefix(uri, kAppOrigin);
}

gboolean WebHost::on_ipc_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                 gpointer self) {
  auto* host = static_cast<WebHost*>(self);
  // Read with its length, so a NUL inside the text cannot cut it short.
  std::string request;
  if (GBytes* bytes = jsc_value_to_string_as_bytes(message)) {
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    if (data != nullptr) request.assign(data, size);
    g_bytes_unref(bytes);
  }
  host->handle_ipc(request, responder_for(message, reply));
  return TRUE;
}

// The page's call, read; a reply with the reason when it cannot be.
std::optional<Json> WebHost::read_call(const std::string& text, const Responder& respond) const {
  // The JSON reader would stop at a NUL as at the end of the text; no valid call holds one.
  if (text.find('\0') != std::string::npos) {
    respond(Reply{false, "cannot read the page's call: it holds a NUL byte"});
    return std::nullopt;
  }
  if (const std::string fault = json_depth_fault(text); !fault.empty()) {
    respond(Reply{false, "invalid arguments: " + fault});
    return std::nullopt;
  }
  Json call;
  try {
    call = Json::parse(text);
  } catch (const Json::exception& error) {
    respond(Reply{false, std::string("cannot read the page's call: ") + error.what()});
    return std::nullopt;
  }
  const Json* token = call.is_object() && call.contains("token") ? &call["token"] : nullptr;
  if (!from_app_origin() || token == nullptr || !token->is_string() ||
      !same_token(token->get<std::string>(), bridge_token_)) {
    respond(Reply{false, kBridgeRefusalText});
    return std::nullopt;
  }
  return call;
}

void WebHost::handle_ipc(const std::string& text, const Responder& respond) {
  std::optional<Json> read = read_call(text, respond);
  if (!read) return;
  Json& call = *read;
  if (!first_message_seen_) {
    first_message_seen_ = true;
#ifdef NUBO_E2E
    std::fprintf(stderr, "nubo-e2e: first ipc message\n");
#endif
  }
  if (!page_listening_) {
    page_listening_ = true;
#ifdef NUBO_E2E
    std::fprintf(stderr, "nubo-e2e: page listening\n");
#endif
    for (auto& [event, payload] : std::exchange(held_events_, {})) deliver_event(event, payload);
  }

  const Json& name = call.is_object() ? call.value("cmd", Json()) : Json();
  if (!name.is_string()) {
    respond(Reply{false, "cannot read the page's call: no command name"});
    return;
  }
  std::string command = name.get<std::string>();
  Json arguments = call.contains("args") ? std::move(call["args"]) : Json::object();
  route_call(std::move(command), std::move(arguments), respond);
}

// Only what needs GTK runs here, at once; commands and file operations go to
// the lane, which runs them one after another in arrival order, as the page
// expects, while the window keeps answering.
void WebHost::route_call(std::string command, Json arguments, const Responder& respond) {
  const std::string& label = context_.windows.front().label;
  if (command.rfind("plugin:", 0) == 0) {
    if (HostOperations::needs_window(command)) {
      respond(operations_->run(command, arguments, label));
      return;
    }
    lane_.spawn([this, command = std::move(command), arguments = std::move(arguments), respond, &label] {
      respond(operations_->run(command, arguments, label));
    });
    return;
  }
  lane_.spawn([this, command = std::move(command), arguments = std::move(arguments), respond]() mutable {
    if (!dispatcher_->dispatch(command, std::move(arguments), respond)) {
      respond(Reply{false, command_not_found_text(command)});
    }
  });
}

namespace {

std::string termination_reason_text(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED: return "the page's process crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return "the page's process ran out of memory";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return "the page's process was ended";
  }
  return "the page's process ended";
}

}  // namespace

void WebHost::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
  auto* host = static_cast<WebHost*>(self);
  const std::string why = termination_reason_text(reason);
  host->page_listening_ = false;
  // Once is bad luck; a page that dies again would only die in a loop.
  if (++host->web_process_ends_ == 1) {
#ifdef NUBO_E2E
    std::fprintf(stderr, "nubo-e2e: web process ended (%s), reloading\n", why.c_str());
#endif
    webkit_web_view_reload(host->view_);
    return;
  }
#ifdef NUBO_E2E
  std::fprintf(stderr, "nubo-e2e: web process ended again (%s), showing the message\n", why.c_str());
#endif
  host->show_failure_message("Nubo's window stopped working: " + why +
                             ", again after a reload. Please close Nubo and start it again; "
                             "if this keeps happening, check that the disk has free space.");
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
  if (event == WEBKIT_LOAD_STARTED) static_cast<WebHost*>(self)->page_listening_ = false;
}

void WebHost::emit(const std::string& event, const Json& payload) {
  run_on_main_thread([this, event, payload] {
    if (page_listening_) {
      deliver_event(event, payload);
    } else {
      held_events_.emplace_back(event, payload);
    }
  });
}

void WebHost::deliver_event(const std::string& event, const Json& payload) {
  const std::string script = "window.__nuboEvent && window.__nuboEvent(" + Json(event).dump(-1, ' ', true) + ", " +
                             payload.dump(-1, ' ', true) + ");";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void WebHost::exit(int code) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(code);
}

}  // namespace nubo::host
