#include "core/single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "core/errors.hpp"
#include "core/os_error.hpp"
#include "core/sha256.hpp"

namespace nubo {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kLockName = "instance.lock";
constexpr char kPresented = '1';
constexpr std::chrono::milliseconds kRetryPause{100};

[[noreturn]] void fail(const fs::path& path, int error_number) {
  throw CommandError("cannot take the instance lock " + path.string() + ": " + os_error_text(error_number));
}

// An abstract address: no file, and its length is the digest's whatever the
// folder's, so a long home folder still gets a socket. The folder is taken as
// the kernel resolves it, so two spellings of one folder knock on one door.
struct SocketAddress {
  sockaddr_un address{};
  socklen_t length = 0;
};

SocketAddress socket_address(const fs::path& folder) {
  std::error_code ignored;
  const fs::path resolved = fs::weakly_canonical(folder, ignored);
  const std::string name = "nubo-instance-" + sha256_hex((resolved.empty() ? folder : resolved).string());
  SocketAddress socket;
  socket.address.sun_family = AF_UNIX;
  socket.address.sun_path[0] = '\0';
  std::memcpy(socket.address.sun_path + 1, name.data(), name.size());
  socket.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  return socket;
}

// Any process may bind an abstract name, so both ends deal only with the user's own.
bool peer_is_this_user(int socket) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

// Only the lock's holder gets here. Without a socket the instance still runs;
// later starts then cannot bring its window forward and say so.
UniqueFd listen_for_knocks(const fs::path& folder) {
  const SocketAddress address = socket_address(folder);
  UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (socket && ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address.address), address.length) == 0 &&
      ::listen(socket.get(), 8) == 0) {
    return socket;
  }
  std::fprintf(stderr, "Nubo cannot listen for later starts (%s); they will not bring this window forward.\n",
               os_error_text(errno).c_str());
  return UniqueFd();
}

// A socket connected to the running instance; none while nobody listens or
// its queue is full. Never blocks: a stopped holder's full queue would hold
// a blocking connect for ever.
UniqueFd knock(const SocketAddress& address) {
  UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!socket) return socket;
  int result;
  do {
    result = ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address.address), address.length);
  } while (result != 0 && errno == EINTR);
  if (result != 0 || !peer_is_this_user(socket.get())) socket.reset();
  return socket;
}

enum class Answer { Presented, Closed, NotYet };

// Waits at most `wait` for the instance's one-byte answer.
Answer await_answer(const UniqueFd& socket, std::chrono::milliseconds wait) {
  pollfd watched{socket.get(), POLLIN, 0};
  if (::poll(&watched, 1, static_cast<int>(wait.count())) <= 0) return Answer::NotYet;
  char reply = 0;
  const ssize_t count = ::recv(socket.get(), &reply, 1, MSG_DONTWAIT);
  if (count == 1) return reply == kPresented ? Answer::Presented : Answer::Closed;
  if (count < 0 && (errno == EAGAIN || errno == EINTR)) return Answer::NotYet;
  return Answer::Closed;  // closed unanswered: the holder is ending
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
  UniqueFd listener = listen_for_knocks(folder);
  return InstanceLock(std::move(lock), std::move(listener));
}

HandOver hand_over_to_running_instance(const fs::path& folder, std::chrono::milliseconds limit) {
  const SocketAddress address = socket_address(folder);
  const auto deadline = Clock::now() + limit;
  UniqueFd socket;
  for (;;) {
    if (std::optional<InstanceLock> lock = InstanceLock::acquire(folder)) return {std::move(lock), false};
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return {};
    const std::chrono::milliseconds round = std::min(kRetryPause, left);
    // The holder may not listen yet (still starting) or have a full queue (stopped): knock again later.
    if (!socket) socket = knock(address);
    if (!socket) {
      std::this_thread::sleep_for(round);
      continue;
    }
    switch (await_answer(socket, round)) {
      case Answer::Presented:
        return {std::nullopt, true};
      case Answer::Closed:
        socket.reset();
        std::this_thread::sleep_for(round);
        break;
      case Answer::NotYet:
        break;
    }
  }
}

std::chrono::milliseconds time_since_process_start() {
  // The 22nd field of /proc/self/stat, after the name in parentheses (which
  // may itself hold spaces and parentheses): clock ticks from boot to the start.
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t name_end = text.rfind(')');
  if (name_end == std::string::npos) return {};
  std::istringstream fields(text.substr(name_end + 1));
  std::string field;
  for (int index = 3; index <= 22; ++index) fields >> field;  // the name was field 2
  timespec now{};
  const long ticks_per_second = ::sysconf(_SC_CLK_TCK);
  if (!fields || ticks_per_second <= 0 || ::clock_gettime(CLOCK_BOOTTIME, &now) != 0) return {};
  const double started_s = std::strtod(field.c_str(), nullptr) / static_cast<double>(ticks_per_second);
  const double since_s = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9 - started_s;
  return since_s > 0 ? std::chrono::milliseconds(static_cast<long long>(since_s * 1000)) : std::chrono::milliseconds{};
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
    if (!peer_is_this_user(knocked.get())) continue;
    // The answer fits any socket buffer; a knocker that left already is no matter.
    const ssize_t ignored = ::send(knocked.get(), &kPresented, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    static_cast<void>(ignored);
    ++count;
  }
}

}  // namespace nubo
