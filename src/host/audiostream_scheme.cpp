/*
 * Answers audiostream requests without blocking the GTK thread on the checks and the file opening.
 * WebKit calls on_request, which copies what the worker needs and starts a detached thread;
 * serve() runs the handler there and posts either finish() or fail_request() back to the GTK
 * thread. The request reference and the body stream travel with that posted work in shared
 * holders. Each path ends by finishing the request with a response or an error.
 */
#include "host/audiostream_scheme.hpp"

#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "commands/system/audiostream.hpp"
#include "host/file_span_stream.hpp"
#include "host/glib_util.hpp"

namespace nubo::host {

namespace {

using RequestRef = std::shared_ptr<GObjectRef<WebKitURISchemeRequest>>;

void fail_request(WebKitURISchemeRequest* request, const std::string& text) {
  GError* failure = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, text.c_str());
  webkit_uri_scheme_request_finish_error(request, failure);
  // WebKit does not take over the error, so it is freed here.
  g_error_free(failure);
}

// Answers on the GTK thread; the body is read from the file as WebKit asks for it.
void finish(WebKitURISchemeRequest* request, int status, const HeaderList& headers, GObjectRef<GInputStream> body,
            std::uint64_t length) {
  // A response needs a stream even without a body, as when the handler returns no file; an empty
  // memory stream with length 0 fills that place.
  GObjectRef<GInputStream> stream = body ? std::move(body) : GObjectRef<GInputStream>::adopt(g_memory_input_stream_new());
  GObjectRef<WebKitURISchemeResponse> response = GObjectRef<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(length)));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
  SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : headers) {
    soup_message_headers_append(soup_headers, name.c_str(), value.c_str());
    // WebKit keeps the content type apart from the headers, so it is set in both. The name is
    // matched exactly, including case.
    if (name == "Content-Type") webkit_uri_scheme_response_set_content_type(response.get(), value.c_str());
  }
  // The response takes ownership of the headers, so they are not freed here.
  webkit_uri_scheme_response_set_http_headers(response.get(), soup_headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Runs on the request's own thread, which ends once the checks are done and
// the file is open. The request object is only touched, and finally
// released, on the GTK thread.
void serve(RequestRef request, std::string uri, std::optional<std::string> range) {
  AudioStreamResponse response;
  try {
    response = handle_audiostream_request(uri, range);
  } catch (const std::exception& error) {
    // An exception leaving a detached thread would end the program, so it becomes a failed
    // request. The text is copied because the exception is gone by the time the work runs.
    run_on_main_thread([request = std::move(request), text = std::string(error.what())] {
      fail_request(request->get(), text);
    });
    return;
  }
  // Handed over in a shared holder: the work item must be copyable.
  auto body = std::make_shared<GObjectRef<GInputStream>>();
  std::uint64_t length = 0;
  if (response.file) {
    *body = GObjectRef<GInputStream>::adopt(
        file_span_stream_new(std::move(response.file->fd), response.start, response.length));
    length = response.length;
  }
  run_on_main_thread([request = std::move(request), status = response.status, headers = std::move(response.headers),
                      body, length] { finish(request->get(), status, headers, std::move(*body), length); });
}

void on_request(WebKitURISchemeRequest* request, gpointer) {
  std::optional<std::string> range;
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    if (const char* value = soup_message_headers_get_one(headers, "Range")) range = value;
  }
  // Copying the shared_ptr changes its own counter, not the GObject's, so the worker can pass the
  // request along without touching it.
  auto held = std::make_shared<GObjectRef<WebKitURISchemeRequest>>(GObjectRef<WebKitURISchemeRequest>::share(request));
  try {
    // URI and range are copied into strings on this thread, as the worker must not read the
    // request. If the thread cannot start, the request is still answered below.
    std::thread(serve, held, std::string(webkit_uri_scheme_request_get_uri(request)), std::move(range)).detach();
  } catch (const std::system_error& error) {
    fail_request(request, std::string("cannot start a thread for the request: ") + error.what());
  }
}

}  // namespace

void register_audiostream_scheme(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, "audiostream", &on_request, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Secure keeps an https page from blocking the streams as mixed content; CORS-enabled lets pages
  // of another origin request them under CORS rules.
  webkit_security_manager_register_uri_scheme_as_secure(security, "audiostream");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "audiostream");
}

}  // namespace nubo::host
