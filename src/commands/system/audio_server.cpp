/*
 * Runs an HTTP listener on a loopback port chosen by the system and gives each connection that
 * gets a slot its own detached thread. start_audio_server sets up the socket and token before it
 * returns them to the caller; the accept loop then owns the listener and runs until a connection
 * thread cannot be started. The threads share one ConnectionLimiter, kept alive by shared_ptr for
 * whichever ends last. AudioServerCell starts the server on first use and hands out the same
 * details afterwards.
 */
#include "commands/system/audio_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>
#include <thread>

#include "commands/system/audio_http.hpp"
#include "core/errors.hpp"
#include "core/ids.hpp"
#include "core/os_error.hpp"
#include "core/unique_fd.hpp"

namespace nubo {

namespace {

// One request, then the connection closes, then the slot is given back.
void audio_connection_thread(UniqueFd connection, std::string root, std::string token,
                             std::shared_ptr<ConnectionLimiter> limiter, ConnectionTimeouts timeouts) {
  try {
    serve_audio_connection(connection.get(), root, token, timeouts.read, timeouts.write);
  } catch (const std::exception&) {
    // A failure inside one request (memory, the file system) drops only that request.
  }
  // Closing before the release keeps the number of open served connections within the slots; the
  // other way round, a new one could be admitted while this one is still open.
  connection.reset();
  limiter->release();
}

bool is_resource_shortage(int error) {
  return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

void audio_server_accept_loop(UniqueFd listener, std::string root, std::string token,
                              std::shared_ptr<ConnectionLimiter> limiter, ConnectionTimeouts timeouts) {
  for (;;) {
    UniqueFd connection(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!connection) {
      // Out of descriptors, accept fails at once every time; pause instead of spinning.
      if (is_resource_shortage(errno)) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    if (!limiter->try_acquire()) continue;  // closed at once, unread and unanswered
    try {
      std::thread(audio_connection_thread, std::move(connection), root, token, limiter, timeouts).detach();
    } catch (const std::system_error& error) {
      // No connection thread exists to give the slot back, so it is returned here.
      limiter->release();
      std::fprintf(stderr, "audio server stopped: cannot start a connection thread: %s\n", error.what());
      return;  // the listener closes with this thread
    }
  }
}

}  // namespace

bool ConnectionLimiter::try_acquire() {
  std::lock_guard lock(mutex_);
  if (free_ == 0) return false;
  --free_;
  return true;
}

void ConnectionLimiter::release() {
  std::lock_guard lock(mutex_);
  ++free_;
}

// Appends to out, high four bits first: 0xAF becomes "af", so each byte adds two characters.
void hex_encode(const unsigned char* bytes, std::size_t size, std::string& out) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out.reserve(out.size() + size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0x0F];
  }
}

std::string generate_audio_token() {
  std::array<unsigned char, 16> bytes{};
  secure_random_bytes(bytes.data(), bytes.size());
  std::string token;
  hex_encode(bytes.data(), bytes.size(), token);
  return token;
}

AudioServerInfo start_audio_server(const std::string& root, ConnectionTimeouts timeouts) {
  // Reads errno when called, so it must directly follow the failing call, before another one can
  // overwrite the value.
  const auto bind_failure = [] { return CommandError("Failed to bind audio server: " + os_error_text(errno)); };
  UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!listener) throw bind_failure();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port; getsockname below finds out which.
  address.sin_port = 0;
  if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) throw bind_failure();
  if (::listen(listener.get(), SOMAXCONN) != 0) throw bind_failure();

  sockaddr_in bound{};
  socklen_t bound_size = sizeof bound;
  if (::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&bound), &bound_size) != 0) {
    throw CommandError("cannot read the audio server's address: " + os_error_text(errno));
  }
  AudioServerInfo info;
  info.port = ntohs(bound.sin_port);
  try {
    info.token = generate_audio_token();
  } catch (const FatalError& error) {
    throw CommandError(std::string("cannot make the audio server's token: ") + error.what());
  }

  auto limiter = std::make_shared<ConnectionLimiter>(kAudioConnectionSlots);
  try {
    // The socket is already listening, so a client that connects before this thread reaches accept
    // waits in the backlog.
    std::thread(audio_server_accept_loop, std::move(listener), root, info.token, limiter, timeouts).detach();
  } catch (const std::system_error& error) {
    throw CommandError(std::string("cannot start the audio server's thread: ") + error.what());
  }
  return info;
}

AudioServerInfo AudioServerCell::get_or_start(const std::string& root) {
  std::lock_guard lock(mutex_);
  // The lock is held through the start, so simultaneous first calls yield one server. If the start
  // throws, info_ stays empty and the next call tries again; once it is set, root is no longer
  // consulted.
  if (!info_) info_ = start_audio_server(root);
  return *info_;
}

AudioServerCell& process_audio_server() {
  static AudioServerCell cell;
  return cell;
}

}  // namespace nubo
