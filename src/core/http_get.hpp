#pragma once
// One blocking HTTP(S) GET that follows redirects and reads the whole body
// into memory, with separate time limits for the response and for the body.

#include <chrono>
#include <string>

#include "core/errors.hpp"

namespace nubo {

struct HttpGetRequest {
  std::string url;
  // A PEM file of trusted certificates; empty: the system's store.
  std::string ca_file;
  // From the start until the final response's headers have arrived.
  std::chrono::milliseconds response_timeout{30000};
  // From those headers until the last byte of the body.
  std::chrono::milliseconds body_timeout{30000};
};

// Where a GET failed: before a final response, on a status outside 200-299,
// or while reading the body.
class HttpGetError : public CommandError {
 public:
  enum class Stage { request, status, body };
  HttpGetError(Stage stage, const std::string& text, long status = 0)
      : CommandError(text), stage_(stage), status_(status) {}
  Stage stage() const noexcept { return stage_; }
  // The refused status code (Stage::status only).
  long status() const noexcept { return status_; }

 private:
  Stage stage_;
  long status_;
};

// The body of a 2xx response. Throws HttpGetError with the client's text.
std::string http_get(const HttpGetRequest& request);

// "404 Not Found"; "599 <unknown status code>" for a code with no standard phrase.
std::string http_status_text(long status);

}  // namespace nubo
