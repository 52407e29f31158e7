#include "core/single_instance.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "core/errors.hpp"
#include "core/os_error.hpp"

namespace nubo {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLockName = "instance.lock";
constexpr const char* kSocketName = "instance.sock";

[[noreturn]] void fail(const fs::path& path, int error_number) {
  throw CommandError("cannot take the instance lock " + path.string() + ": " + os_error_text(error_number));
}

// The socket's address; none when the path does not fit.
std::optional<sockaddr_un> socket_address(const fs::path& folder) {
  const std::string path = (folder / kSocketName).string();
  sockaddr_un address{};
  if (path.size() >= sizeof address.sun_path) return std::nullopt;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

// Only the lock's holder gets here, so a socket file left by an earlier run
// that ended without cleaning up can be replaced safely.
UniqueFd listen_beside(const fs::path& folder) {
  const std::optional<sockaddr_un> address = socket_address(folder);
  if (!address) return UniqueFd();
  UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!socket) fail(folder / kSocketName, errno);
  ::unlink(address->sun_path);
  if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
      ::listen(socket.get(), 8) != 0) {
    fail(folder / kSocketName, errno);
  }
  return socket;
}

constexpr char kPresented = '1';

// A connected socket to the running instance; none while nobody listens.
UniqueFd knock(const sockaddr_un& address) {
  UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket) return socket;
  int result;
  do {
    result = ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (result != 0 && errno == EINTR);
  if (result != 0) socket.reset();
  return socket;
}

// An instance that is ending still queues the connection but never answers.
bool answered(const UniqueFd& socket) {
  const timeval wait{3, 0};
  ::setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  char reply = 0;
  ssize_t count;
  do {
    count = ::read(socket.get(), &reply, 1);
  } while (count < 0 && errno == EINTR);
  return count == 1 && reply == kPresented;
}

}  // namespace

std::optional<InstanceLock> InstanceLock::acquire(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) fail(folder, error.value());
  const fs::path path = folder / kLockName;
  UniqueFd lock(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lock) fail(path, errno);
  int result;
  do {
    result = ::flock(lock.get(), LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    if (errno == EWOULDBLOCK) return std::nullopt;
    fail(path, errno);
  }
  UniqueFd listener = listen_beside(folder);
  return InstanceLock(std::move(lock), std::move(listener));
}

bool ask_running_instance_to_present(const fs::path& folder) {
  const std::optional<sockaddr_un> address = socket_address(folder);
  if (!address) return false;
  // The first instance may hold the lock and not yet listen: try for a while.
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (const UniqueFd socket = knock(*address)) return answered(socket);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

int take_present_requests(int listener) {
  int count = 0;
  for (;;) {
    const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) {
      if (errno == EINTR) continue;
      return count;  // EAGAIN: none left; any other failure ends this round too
    }
    const UniqueFd knocked(connection);
    // The answer fits any socket buffer; a knocker that left already is no matter.
    const ssize_t ignored = ::send(knocked.get(), &kPresented, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    static_cast<void>(ignored);
    ++count;
  }
}

}  // namespace nubo
