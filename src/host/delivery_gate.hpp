#pragma once
// WebKit sends a scheme's body on toward the page as fast as it is read,
// queued in order with everything else the window sends the page, and nothing
// tells the reader when the page's side has taken it: with forty streams at
// once the queue grew by hundreds of MiB. A round trip through the same line
// does tell: once a script sent after the data has run in the page's process,
// the data before it has arrived. Readers wait while too much is unconfirmed.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>

namespace nubo::host {

class DeliveryGate {
 public:
  // Sends a round trip to the page's process and calls `arrived` when it is
  // back. Called on the GTK thread.
  using RoundTrip = std::function<void(std::function<void()> arrived)>;

  // Bytes that may be on their way unconfirmed.
  static constexpr std::size_t kInFlight = std::size_t{4} << 20;
  // A round trip that never comes back (a page process that hangs) holds no
  // reader longer than this.
  static constexpr std::chrono::seconds kLongestWait{2};

  void set_round_trip(RoundTrip round_trip);
  // Before `bytes` are handed on; waits, on a reader's thread (never the GTK
  // thread), while too much is unconfirmed.
  void before_sending(std::size_t bytes);

 private:
  void start_round_trip();  // under the lock
  void confirmed(std::size_t bytes);

  std::mutex mutex_;
  std::condition_variable changed_;
  RoundTrip round_trip_;
  std::size_t unconfirmed_ = 0;
  bool round_trip_out_ = false;
};

// The one gate of every file body streamed to the page (audio streams and
// assets): they share the one line to it.
DeliveryGate& stream_delivery_gate();

}  // namespace nubo::host
