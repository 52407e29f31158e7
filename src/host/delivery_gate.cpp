/*
 * Slows senders down when too many bytes await confirmation by the receiving side.
 * before_sending() adds to the count, and a round trip started through the main thread later
 * subtracts what it covered and wakes the waiters. The mutex guards the count, the callback and
 * the single-trip flag.
 */
#include "host/delivery_gate.hpp"

#include "host/glib_util.hpp"

namespace nubo::host {

void DeliveryGate::set_round_trip(RoundTrip round_trip) {
  std::lock_guard lock(mutex_);
  round_trip_ = std::move(round_trip);
}

void DeliveryGate::before_sending(std::size_t bytes) {
  std::unique_lock lock(mutex_);
  if (!round_trip_) return;
  // Asked for at half the allowance, so the answer is usually back before
  // any reader has to wait.
  if (unconfirmed_ >= kInFlight / 2 && !round_trip_out_) start_round_trip();
  while (unconfirmed_ >= kInFlight) {
    if (!round_trip_out_) start_round_trip();
    if (changed_.wait_for(lock, kLongestWait) == std::cv_status::timeout) {
      // Without an answer in time the count starts afresh, so a stalled receiver delays senders
      // but cannot block them forever.
      unconfirmed_ = 0;
      round_trip_out_ = false;
    }
  }
  unconfirmed_ += bytes;
}

void DeliveryGate::start_round_trip() {
  round_trip_out_ = true;
  const std::size_t sent = unconfirmed_;
  run_on_main_thread([this, sent] {
    RoundTrip round_trip;
    {
      std::lock_guard lock(mutex_);
      round_trip = round_trip_;
    }
    round_trip([this, sent] { confirmed(sent); });
  });
}

void DeliveryGate::confirmed(std::size_t bytes) {
  {
    std::lock_guard lock(mutex_);
    // With 100 bytes covered and 130 now counted, 30 remain. A late answer after a timeout may
    // exceed the count, hence the floor at zero.
    unconfirmed_ = unconfirmed_ > bytes ? unconfirmed_ - bytes : 0;
    round_trip_out_ = false;
  }
  changed_.notify_all();
}

DeliveryGate& stream_delivery_gate() {
  static DeliveryGate gate;
  return gate;
}

}  // namespace nubo::host
