// What the main view may load and read: the page and asset schemes, and the
// navigation policy that keeps the view on our page.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "commands/settings/config_file.hpp"
#include "core/file_io.hpp"
#include "host/file_span_stream.hpp"
#include "host/page_origin.hpp"
#include "host/web_host.hpp"
#include "page_operations/asset_paths.hpp"

namespace nubo::host {

void WebHost::on_page_request(WebKitURISchemeRequest* request, gpointer self) {
  auto* host = static_cast<WebHost*>(self);
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  const std::string_view path = raw_path != nullptr ? raw_path : "";
  if (path.substr(0, LargeReplies::kPathPrefix.size()) == LargeReplies::kPathPrefix) {
    host->serve_large_reply(request);
    return;
  }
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

void finish_with_bytes(WebKitURISchemeRequest* request, GBytes* bytes, const char* type) {
  GObjectRef<GInputStream> stream = GObjectRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
  GObjectRef<WebKitURISchemeResponse> response = GObjectRef<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes))));
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  webkit_uri_scheme_response_set_content_type(response.get(), type);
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

// The parts of a kept reply go to our page in the main view only.
void WebHost::serve_large_reply(WebKitURISchemeRequest* request) {
  if (webkit_uri_scheme_request_get_web_view(request) != view_ || !from_app_origin()) {
    finish_without_body(request, 403, "Forbidden");
    return;
  }
  LargeReplies::Fetched fetched = large_replies_.take(webkit_uri_scheme_request_get_path(request));
  switch (fetched.kind) {
    case LargeReplies::Kind::part:
      // A part may end inside a character: bytes, which the page decodes whole.
      finish_with_bytes(request, fetched.bytes.get(), "application/octet-stream");
      return;
    case LargeReplies::Kind::released:
      finish_without_body(request, 204, "No Content");
      return;
    case LargeReplies::Kind::unknown:
      // Never kept, fetched whole already, or let go (untouched too long, or
      // pushed out by newer replies).
      finish_without_body(request, 404, "Not Found");
      return;
  }
}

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
  // The open library stays readable after the settings name another folder.
  const std::filesystem::path open_library = host->dispatcher_->state().open_library_folder->get();
  if (!page_operations::asset_path_allowed(path, configured_library_folder()) &&
      (open_library.empty() || !page_operations::asset_path_allowed(path, open_library))) {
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
  // Streamed from disk, never held whole in memory, and through the streams'
  // delivery gate: sent as fast as it is read, a 300 MB master held every
  // answer to the page behind it for seconds.
  GObjectRef<GInputStream> stream = GObjectRef<GInputStream>::adopt(
      file_span_stream_new(std::move(file), 0, static_cast<std::uint64_t>(status.st_size)));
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

}  // namespace nubo::host
