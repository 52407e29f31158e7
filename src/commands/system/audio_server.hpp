#pragma once
// The loopback audio server: a listener on 127.0.0.1, one accept thread, and
// one thread per connection, at most four at a time. Started once per process.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace nubo {

// What the process keeps of its running server.
struct AudioServerInfo {
  std::string token;       // 32 lower-case hex characters
  std::uint16_t port = 0;  // never 0
};

// How long a connection may wait for the client: for its whole request head,
// and for the reader to take anything of the response. Both free the slot of
// a client that holds it without using it.
struct ConnectionTimeouts {
  std::chrono::milliseconds read{5000};
  std::chrono::milliseconds write{20000};
};

inline constexpr unsigned kAudioConnectionSlots = 4;

// The count of free connection slots; a connection without a slot is refused, never queued.
class ConnectionLimiter {
 public:
  explicit ConnectionLimiter(unsigned slots) : free_(slots) {}
  // Takes a slot when one is free; never waits.
  bool try_acquire();
  // Gives a slot back.
  void release();

 private:
  std::mutex mutex_;
  unsigned free_;
};

// Appends two lower-case hex digits per byte, high digit first.
void hex_encode(const unsigned char* bytes, std::size_t size, std::string& out);

// 16 bytes from the kernel's random source as 32 hex characters.
std::string generate_audio_token();

// Binds 127.0.0.1 on a port the system picks, makes the token and starts the
// detached accept thread serving files below `root`. Throws CommandError
// ("Failed to bind audio server: <cause>" when the listener cannot be made).
AudioServerInfo start_audio_server(const std::string& root, ConnectionTimeouts timeouts = {});

// A once-only cell: the first successful start fills it for good; a failed
// start leaves it empty so that the next call tries again.
class AudioServerCell {
 public:
  // The running server's info, starting it on `root` when the cell is empty.
  AudioServerInfo get_or_start(const std::string& root);

 private:
  std::mutex mutex_;
  std::optional<AudioServerInfo> info_;
};

// The cell of this process.
AudioServerCell& process_audio_server();

}  // namespace nubo
