#include "host/audiostream_scheme.hpp"

#include <gio/gunixinputstream.h>
#include <sys/socket.h>

#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "commands/system/audiostream.hpp"
#include "core/unique_fd.hpp"
#include "host/glib_util.hpp"

namespace nubo::host {

namespace {

using RequestRef = std::shared_ptr<GObjectRef<WebKitURISchemeRequest>>;

void fail_request(WebKitURISchemeRequest* request, const std::string& text) {
  GError* failure = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, text.c_str());
  webkit_uri_scheme_request_finish_error(request, failure);
  g_error_free(failure);
}

// Answers on the GTK thread; `body` is the read end of the body's socket, or none.
void finish(WebKitURISchemeRequest* request, int status, const HeaderList& headers, UniqueFd body,
            std::uint64_t length) {
  GObjectRef<GInputStream> stream = GObjectRef<GInputStream>::adopt(
      body ? g_unix_input_stream_new(body.release(), TRUE) : g_memory_input_stream_new());
  GObjectRef<WebKitURISchemeResponse> response = GObjectRef<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), body ? static_cast<gint64>(length) : 0));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
  SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : headers) {
    soup_message_headers_append(soup_headers, name.c_str(), value.c_str());
    if (name == "Content-Type") webkit_uri_scheme_response_set_content_type(response.get(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), soup_headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Runs on the request's own thread. The request object is only touched, and
// finally released, on the GTK thread.
void serve(RequestRef request, std::string uri, std::optional<std::string> range) {
  AudioStreamResponse response;
  try {
    response = handle_audiostream_request(uri, range);
  } catch (const std::exception& error) {
    run_on_main_thread([request = std::move(request), text = std::string(error.what())] {
      fail_request(request->get(), text);
    });
    return;
  }
  UniqueFd reader, writer;
  if (response.file) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
      run_on_main_thread([request = std::move(request)] { fail_request(request->get(), "cannot open a stream"); });
      return;
    }
    reader = UniqueFd(ends[0]);
    writer = UniqueFd(ends[1]);
  }
  auto body = std::make_shared<UniqueFd>(std::move(reader));
  run_on_main_thread([request = std::move(request), status = response.status, headers = response.headers, body,
                      length = response.length] { finish(request->get(), status, headers, std::move(*body), length); });
  if (!response.file) return;
  // WebKit closing the stream early (the page gave up) ends the copy with EPIPE.
  stream_file_span(response.file->fd.get(), response.start, response.length,
                   [&writer](const char* data, std::size_t size) { return send_all(writer.get(), data, size); });
}

void on_request(WebKitURISchemeRequest* request, gpointer) {
  std::optional<std::string> range;
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    if (const char* value = soup_message_headers_get_one(headers, "Range")) range = value;
  }
  auto held = std::make_shared<GObjectRef<WebKitURISchemeRequest>>(GObjectRef<WebKitURISchemeRequest>::share(request));
  try {
    std::thread(serve, held, std::string(webkit_uri_scheme_request_get_uri(request)), std::move(range)).detach();
  } catch (const std::system_error& error) {
    fail_request(request, std::string("cannot start a thread for the request: ") + error.what());
  }
}

}  // namespace

void register_audiostream_scheme(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, "audiostream", &on_request, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "audiostream");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "audiostream");
}

}  // namespace nubo::host
