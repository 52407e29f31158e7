/*
 * Serves canned replies from one background thread, which takes a connection, reads the request
 * path, looks it up in the routes and writes the reply before accepting the next. Plain and TLS
 * connections differ only in the two functions of a Stream, so request and reply handling is
 * shared. The mutex guards the recorded paths and the stop flag. The destructor has to wake the
 * thread both from its poll and from a reply it is holding open, then join it before releasing the
 * sockets and the TLS context.
 */
#include "support/loopback_http_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <stdexcept>

#include "core/process.hpp"

namespace nubo::testing {

namespace {

// The connection's byte stream, plain or through TLS.
struct Stream {
  // Returns the byte count, or zero or less at the end of the stream, on an error or on a timeout.
  std::function<long(char*, std::size_t)> read;
  std::function<bool(const char*, std::size_t)> write;
};

// A single send may take only part of the data, so this loops until all is handed over.
// MSG_NOSIGNAL turns a client that has hung up into a false result instead of a SIGPIPE that would
// end the test process.
bool send_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

// The path of the request line, or empty when the request does not arrive.
std::string read_request_path(Stream& stream) {
  std::string request;
  char buffer[4096];
  // The blank line ending the headers may arrive split over several reads, so the whole text is
  // searched again after each one. The 65536 limit stops a request that never ends its headers.
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
    const long got = stream.read(buffer, sizeof buffer);
    if (got <= 0) return {};
    request.append(buffer, static_cast<std::size_t>(got));
  }
  const std::size_t first = request.find(' ');
  const std::size_t second = request.find(' ', first + 1);
  // For "GET /a.bin HTTP/1.1" the two spaces are at 3 and 10, which gives "/a.bin". If there is no
  // first space, `first + 1` wraps to 0 and the second search fails as well, so this check covers
  // both.
  if (first == std::string::npos || second == std::string::npos) return {};
  return request.substr(first + 1, second - first - 1);
}

}  // namespace

HttpReply redirect_to(const std::string& location) {
  HttpReply reply;
  reply.status = 302;
  reply.reason = "Found";
  reply.headers = {{"Location", location}};
  reply.body = "moved";
  return reply;
}

LoopbackHttpServer::LoopbackHttpServer(std::map<std::string, HttpReply> routes, std::optional<Tls> tls)
    : routes_(std::move(routes)) {
  if (tls) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (context == nullptr || SSL_CTX_use_certificate_file(context, tls->certificate_file.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, tls->key_file.c_str(), SSL_FILETYPE_PEM) != 1) {
      // SSL_CTX_free accepts null, so this also serves the case where the context was never
      // created.
      SSL_CTX_free(context);
      throw std::runtime_error("cannot set up the TLS server");
    }
    tls_context_ = context;
  }
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // sin_port is left at 0, so the system picks a free port, and getsockname then reads back which
  // one.
  socklen_t length = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::pipe2(wake_, O_CLOEXEC) != 0) {
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  port_ = ntohs(address.sin_port);
  // Started last, because serve() uses the listener, the wake pipe and the TLS context at once.
  thread_ = std::thread([this] { serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  {
    // The flag is set under the mutex so that a thread about to wait on stop_signal_ cannot check
    // it, miss the notification and sleep forever.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stop_signal_.notify_all();
  // The condition variable does not interrupt poll, so the pipe does. Its byte is never read, so a
  // thread that was busy with a reply still finds it on its next poll.
  if (wake_[1] >= 0) (void)!::write(wake_[1], "x", 1);
  if (thread_.joinable()) thread_.join();
  for (int fd : {listener_, wake_[0], wake_[1]}) {
    if (fd >= 0) ::close(fd);
  }
  SSL_CTX_free(static_cast<SSL_CTX*>(tls_context_));
}

std::string LoopbackHttpServer::url(const std::string& path) const {
  return std::string(tls_context_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> LoopbackHttpServer::requested_paths() const {
  std::lock_guard lock(mutex_);
  return requested_;
}

void LoopbackHttpServer::serve() {
  for (;;) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
    if (fds[1].revents != 0) return;
    if (fds[0].revents == 0) continue;
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    // Limits each wait for request bytes to five seconds, so a silent client cannot block the
    // thread, and the join in the destructor, indefinitely.
    timeval timeout{5, 0};
    ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

    SSL* ssl = nullptr;
    Stream stream;
    if (tls_context_) {
      ssl = SSL_new(static_cast<SSL_CTX*>(tls_context_));
      SSL_set_fd(ssl, connection);
      // A client that rejects the certificate ends up here. The error queue is cleared so that its
      // entries do not affect later TLS calls on this thread, and the server goes on to the next
      // connection.
      if (SSL_accept(ssl) != 1) {
        ERR_clear_error();
        SSL_free(ssl);
        ::close(connection);
        continue;
      }
      stream.read = [ssl](char* data, std::size_t size) -> long { return SSL_read(ssl, data, static_cast<int>(size)); };
      stream.write = [ssl](const char* data, std::size_t size) {
        return size == 0 || SSL_write(ssl, data, static_cast<int>(size)) > 0;
      };
    } else {
      stream.read = [connection](char* data, std::size_t size) -> long { return ::recv(connection, data, size, 0); };
      stream.write = [connection](const char* data, std::size_t size) { return send_all(connection, data, size); };
    }

    const std::string path = read_request_path(stream);
    if (!path.empty()) {
      {
        std::lock_guard lock(mutex_);
        requested_.push_back(path);
      }
      // The match is on the exact request target, so a query string counts as part of the path.
      const auto route = routes_.find(path);
      HttpReply reply;
      if (route != routes_.end()) {
        reply = route->second;
      } else {
        reply.status = 404;
        reply.reason = "Not Found";
        reply.body = "no such file";
      }
      if (!reply.never_answer) {
        std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
        // Announces the full body size even when less is sent, which lets the client notice a
        // short body. With 1000 bytes and cut_after 300, it is promised 1000 and gets 300 before
        // the close.
        head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n";
        for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
        head += "\r\n";
        // The smallest value wins, so a limit beyond the end of the body sends the whole body.
        const std::size_t sent_body = std::min({reply.stall_after.value_or(reply.body.size()),
                                                reply.cut_after.value_or(reply.body.size()), reply.body.size()});
        stream.write((head + reply.body.substr(0, sent_body)).data(), head.size() + sent_body);
      }
      // The wait releases the mutex, so requested_paths() still works while a reply is held.
      if (reply.never_answer || reply.stall_after) {
        std::unique_lock lock(mutex_);
        stop_signal_.wait(lock, [this] { return stopping_; });
      }
    }
    if (ssl) {
      SSL_shutdown(ssl);
      SSL_free(ssl);
    }
    ::close(connection);
  }
}

LoopbackHttpServer::Tls make_loopback_certificate(const std::string& folder) {
  LoopbackHttpServer::Tls tls{folder + "/certificate.pem", folder + "/key.pem"};
  // The subjectAltName entry is needed because clients check an IP address in a URL against it.
  const ProcessResult made = run_process(
      "openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "1",
                  "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", tls.key_file, "-out",
                  tls.certificate_file});
  if (!made.succeeded()) throw std::runtime_error("openssl req failed: " + made.standard_error);
  return tls;
}

}  // namespace nubo::testing
