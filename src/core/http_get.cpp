/*
 * Runs one libcurl transfer on the calling thread and turns each way it can end into a body or an
 * HttpGetError with a stage. The callbacks share one Transfer object: header lines move it from
 * waiting for a response to reading a body, body bytes are appended to it, and the progress
 * callback measures its two time limits. A callback can only tell libcurl to stop, so it first
 * records the reason in Transfer. After the transfer, http_get reads those records before
 * libcurl's own result code, which would only say that a callback aborted.
 */
#include "core/http_get.hpp"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

namespace nubo {

namespace {

using Clock = std::chrono::steady_clock;

struct CurlCleanup {
  void operator()(CURL* handle) const noexcept { curl_easy_cleanup(handle); }
};
using CurlHandle = std::unique_ptr<CURL, CurlCleanup>;

// Global set-up is not safe to race with the first transfer on another thread.
void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Folds only ASCII letters, so the result does not depend on the locale. Header names need this
// because "Location:" and "location:" are the same field, and HTTP/2 sends names in lower case.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(text[i]) != lower(prefix[i])) return false;
  }
  return true;
}

// The other 3xx codes, such as 300 and 304, are not followed and end up as a refused status.
bool is_followed_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// What the callbacks learn while libcurl runs the transfer.
struct Transfer {
  Clock::time_point started = Clock::now();
  std::chrono::milliseconds response_timeout{};
  std::chrono::milliseconds body_timeout{};

  // Status and location_seen describe the response whose headers are arriving now; each new status
  // line resets both.
  long status = 0;
  bool location_seen = false;
  bool in_body = false;
  Clock::time_point body_started{};
  // Set only when on_header_line stops the transfer, so a value here also means that the refusal
  // came from this code and not from the network.
  std::optional<long> refused_status;
  enum class TimedOut { no, response, body } timed_out = TimedOut::no;
  std::string body;

  // One header line; returns false to stop the transfer.
  bool on_header_line(std::string_view line) {
    // A status line starts each response, including interim ones and every hop of a redirect. In
    // "HTTP/1.1 404 Not Found" the first space is at index 8, so the three characters from index 9
    // give 404. A line without a space gives 0, which is refused at the blank line.
    if (line.rfind("HTTP/", 0) == 0) {
      const std::size_t space = line.find(' ');
      status = space == std::string_view::npos ? 0 : std::strtol(std::string(line.substr(space + 1, 3)).c_str(), nullptr, 10);
      // A Location from an earlier hop must not make a later 3xx without one look like a redirect
      // that will be followed.
      location_seen = false;
      return true;
    }
    if (starts_with_ignoring_case(line, "location:")) {
      location_seen = true;
      return true;
    }
    // The decision waits for the blank line because Location may come anywhere among the headers.
    if (line != "\r\n" && line != "\n") return true;
    // The end of one response's headers.
    if (status >= 100 && status < 200) return true;
    // Libcurl goes on to the next hop by itself. A 302 without Location has no next hop, so it
    // falls through and is refused as a status.
    if (is_followed_redirect(status) && location_seen) return true;
    // Stopping here means that the body of an error page is not downloaded.
    if (status < 200 || status > 299) {
      refused_status = status;
      return false;
    }
    // From here the response limit no longer applies and the body limit starts from zero. With
    // both at 30 s, headers after 20 s and a body taking 25 s more still pass.
    in_body = true;
    body_started = Clock::now();
    return true;
  }

  // Called by libcurl about once a second even while nothing arrives.
  bool within_time_limits() {
    const auto now = Clock::now();
    // This limit covers name lookup, connecting and all redirects together, since started is set
    // once and not per hop.
    if (!in_body && now - started > response_timeout) {
      timed_out = TimedOut::response;
      return false;
    }
    if (in_body && now - body_started > body_timeout) {
      timed_out = TimedOut::body;
      return false;
    }
    return true;
  }
};

size_t header_callback(char* buffer, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t length = size * count;
  // Libcurl takes any count other than the length it passed as an error and ends the transfer; a
  // header line is never empty, so 0 always differs.
  return transfer->on_header_line(std::string_view(buffer, length)) ? length : 0;
}

size_t write_callback(char* buffer, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t length = size * count;
  transfer->body.append(buffer, length);
  return length;
}

// A nonzero result makes libcurl abort. The byte counts are ignored because the limits are about
// time alone.
int progress_callback(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Transfer*>(user)->within_time_limits() ? 0 : 1;
}

// Whole seconds read as "30 s", anything else stays exact: 1500 ms gives "1500 ms", not a rounded
// second.
std::string seconds_text(std::chrono::milliseconds limit) {
  const auto millis = limit.count();
  if (millis % 1000 == 0) return std::to_string(millis / 1000) + " s";
  return std::to_string(millis) + " ms";
}

// The value travels through a C variadic call that does not convert it, so numeric options must be
// passed as long (1L, not 1). A refused option throws before anything is sent.
template <class Value>
void set_option(CURL* handle, CURLoption option, Value value) {
  if (const CURLcode rc = curl_easy_setopt(handle, option, value); rc != CURLE_OK) {
    throw HttpGetError(HttpGetError::Stage::request, curl_easy_strerror(rc));
  }
}

}  // namespace

std::string http_get(const HttpGetRequest& request) {
  init_curl_once();
  CurlHandle handle(curl_easy_init());
  if (!handle) throw HttpGetError(HttpGetError::Stage::request, "cannot start an HTTP client");
  CURL* curl = handle.get();

  // Libcurl keeps only raw pointers to this object and to error_buffer, so both must stay in place
  // until the transfer has ended.
  Transfer transfer;
  transfer.response_timeout = request.response_timeout;
  transfer.body_timeout = request.body_timeout;
  char error_buffer[CURL_ERROR_SIZE] = {};

  set_option(curl, CURLOPT_URL, request.url.c_str());
  set_option(curl, CURLOPT_ERRORBUFFER, error_buffer);
  // Keeps libcurl from using signals for its timeouts, which would disturb a program with several
  // threads.
  set_option(curl, CURLOPT_NOSIGNAL, 1L);
  set_option(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Without this limit a server could redirect the request to another scheme that libcurl
  // supports.
  set_option(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  set_option(curl, CURLOPT_FOLLOWLOCATION, 1L);
  set_option(curl, CURLOPT_MAXREDIRS, 10L);
  set_option(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.response_timeout.count()));
  // A proxy answers CONNECT with its own "200" headers. If on_header_line saw them, it would take
  // them for the final response and start the body clock too early.
  set_option(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  set_option(curl, CURLOPT_USERAGENT, "nubo/" NUBO_VERSION);
  if (!request.ca_file.empty()) set_option(curl, CURLOPT_CAINFO, request.ca_file.c_str());
  set_option(curl, CURLOPT_HEADERFUNCTION, header_callback);
  set_option(curl, CURLOPT_HEADERDATA, &transfer);
  set_option(curl, CURLOPT_WRITEFUNCTION, write_callback);
  set_option(curl, CURLOPT_WRITEDATA, &transfer);
  set_option(curl, CURLOPT_XFERINFOFUNCTION, progress_callback);
  set_option(curl, CURLOPT_XFERINFODATA, &transfer);
  // Libcurl calls the progress callback only when this is off; without it neither time limit would
  // be checked.
  set_option(curl, CURLOPT_NOPROGRESS, 0L);

  const CURLcode rc = curl_easy_perform(curl);
  // These three records come first because each of them also leaves rc with a generic callback
  // error.
  if (transfer.refused_status) {
    throw HttpGetError(HttpGetError::Stage::status, http_status_text(*transfer.refused_status),
                       *transfer.refused_status);
  }
  if (transfer.timed_out == Transfer::TimedOut::response) {
    throw HttpGetError(HttpGetError::Stage::request,
                       "operation timed out: no response within " + seconds_text(request.response_timeout));
  }
  if (transfer.timed_out == Transfer::TimedOut::body) {
    throw HttpGetError(HttpGetError::Stage::body,
                       "operation timed out: body not received within " + seconds_text(request.body_timeout));
  }
  // Whatever remains is libcurl's own failure, such as a refused connection or too many redirects;
  // in_body tells whether the final headers had already arrived.
  if (rc != CURLE_OK) {
    // The buffer holds the more detailed text but may be left empty, and then the general text for
    // the code is used.
    const std::string text = error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(rc);
    throw HttpGetError(transfer.in_body ? HttpGetError::Stage::body : HttpGetError::Stage::request, text);
  }
  // A member of a local object is not moved implicitly, so without std::move the whole body would
  // be copied.
  return std::move(transfer.body);
}

std::string http_status_text(long status) {
  static constexpr struct {
    long code;
    const char* phrase;
  } kPhrases[] = {
      {100, "Continue"},
      {101, "Switching Protocols"},
      {102, "Processing"},
      {103, "Early Hints"},
      {200, "OK"},
      {201, "Created"},
      {202, "Accepted"},
      {203, "Non Authoritative Information"},
      {204, "No Content"},
      {205, "Reset Content"},
      {206, "Partial Content"},
      {207, "Multi-Status"},
      {208, "Already Reported"},
      {226, "IM Used"},
      {300, "Multiple Choices"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {303, "See Other"},
      {304, "Not Modified"},
      {305, "Use Proxy"},
      {307, "Temporary Redirect"},
      {308, "Permanent Redirect"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {402, "Payment Required"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"},
      {408, "Request Timeout"},
      {409, "Conflict"},
      {410, "Gone"},
      {411, "Length Required"},
      {412, "Precondition Failed"},
      {413, "Payload Too Large"},
      {414, "URI Too Long"},
      {415, "Unsupported Media Type"},
      {416, "Range Not Satisfiable"},
      {417, "Expectation Failed"},
      {418, "I'm a teapot"},
      {421, "Misdirected Request"},
      {422, "Unprocessable Entity"},
      {423, "Locked"},
      {424, "Failed Dependency"},
      {425, "Too Early"},
      {426, "Upgrade Required"},
      {428, "Precondition Required"},
      {429, "Too Many Requests"},
      {431, "Request Header Fields Too Large"},
      {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
      {505, "HTTP Version Not Supported"},
      {506, "Variant Also Negotiates"},
      {507, "Insufficient Storage"},
      {508, "Loop Detected"},
      {510, "Not Extended"},
      {511, "Network Authentication Required"},
  };
  for (const auto& entry : kPhrases) {
    if (entry.code == status) return std::to_string(status) + " " + entry.phrase;
  }
  return std::to_string(status) + " <unknown status code>";
}

}  // namespace nubo
