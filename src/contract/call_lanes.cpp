/*
 * Runs ordered calls on one thread and reads on a pool beside it, tied together by sequence
 * numbers. An ordered call gets its number when submitted and publishes it when done; a read waits
 * until the published number reaches the newest short call sent before it. mutex_ guards the
 * counters.
 */
#include "contract/call_lanes.hpp"

#include <array>
#include <utility>

namespace nubo {

void CallLanes::submit(Lane lane, std::function<void()> work, bool long_work) {
  std::unique_lock lock(mutex_);
  if (lane == Lane::Beside) {
    // Taken now, not when the read starts, so later writes do not delay it. After short call 1 and
    // long call 2, a read waits for 1 only; had a short call 3 followed, it would wait for 3 and
    // thereby for 2.
    const std::uint64_t after = last_short_;
    lock.unlock();
    beside_.spawn([this, after, work = std::move(work)] {
      wait_for_ordered(after);
      work();
    });
    return;
  }
  const std::uint64_t sequence = ++submitted_;
  if (!long_work) last_short_ = sequence;
  lock.unlock();
  ordered_.spawn([this, sequence, work = std::move(work)] {
    // The destructor reports the end even when the work throws; otherwise reads waiting for this
    // number would never wake.
    struct Finish {
      CallLanes& lanes;
      std::uint64_t sequence;
      ~Finish() { lanes.finish_ordered(sequence); }
    } finish{*this, sequence};
    work();
  });
}

void CallLanes::finish_ordered(std::uint64_t sequence) {
  {
    std::lock_guard lock(mutex_);
    finished_ = sequence;  // one thread, in order
  }
  finished_changed_.notify_all();
}

void CallLanes::wait_for_ordered(std::uint64_t sequence) {
  std::unique_lock lock(mutex_);
  finished_changed_.wait(lock, [&] { return finished_ >= sequence; });
}

bool runs_long(std::string_view name) {
  static constexpr std::array<std::string_view, 6> kLong = {
      "add_project_file", "create_track", "update_track", "save_artist_image", "restore_from_backup",
      "plugin:fs|copy_file"};
  for (std::string_view candidate : kLong)
    if (candidate == name) return true;
  return false;
}

void submit_command(CallLanes& lanes, Dispatcher& dispatcher, std::string name, Json arguments, Responder respond) {
  const Lane lane = dispatcher.lane_of(name);
  const bool long_work = runs_long(name);
  lanes.submit(
      lane,
      [&dispatcher, name = std::move(name), arguments = std::move(arguments), respond = std::move(respond)]() mutable {
        if (!dispatcher.dispatch(name, std::move(arguments), respond)) respond(Reply{false, command_not_found_text(name)});
      },
      long_work);
}

}  // namespace nubo
