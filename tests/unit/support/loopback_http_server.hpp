#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for download tests, plain or over TLS,
// answering fixed replies by path, one connection at a time.

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace nubo::testing {

struct HttpReply {
  int status = 200;
  std::string reason = "OK";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Sends the headers and this many body bytes, then holds the connection
  // open without sending more until the server stops.
  std::optional<std::size_t> stall_after;
  // Sends the headers and this many body bytes, then closes the connection.
  std::optional<std::size_t> cut_after;
  // Reads the request and answers nothing, holding the connection open.
  bool never_answer = false;
};

// A 302 to `location`.
HttpReply redirect_to(const std::string& location);

class LoopbackHttpServer {
 public:
  struct Tls {
    std::string certificate_file;
    std::string key_file;
  };

  // Listens on 127.0.0.1 at a free port; paths not in `routes` get 404.
  explicit LoopbackHttpServer(std::map<std::string, HttpReply> routes, std::optional<Tls> tls = std::nullopt);
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  // "http://127.0.0.1:<port><path>" (https with TLS).
  std::string url(const std::string& path) const;
  // The request paths in arrival order.
  std::vector<std::string> requested_paths() const;

 private:
  struct Impl;
  void serve();

  std::map<std::string, HttpReply> routes_;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  std::uint16_t port_ = 0;
  void* tls_context_ = nullptr;
  mutable std::mutex mutex_;
  std::condition_variable stop_signal_;
  bool stopping_ = false;
  std::vector<std::string> requested_;
  std::thread thread_;
};

// Makes a self-signed certificate for 127.0.0.1 with the openssl tool; the
// certificate file also serves as the client's CA file.
LoopbackHttpServer::Tls make_loopback_certificate(const std::string& folder);

}  // namespace nubo::testing
