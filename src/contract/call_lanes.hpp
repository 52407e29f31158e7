#pragma once
// Where the page's calls wait their turn: every call in one lane, in arrival
// order, except the reads, which run on a few threads beside it. A read still
// sees every short write sent before it; it does not wait for a long copy-in
// or restore sent before it, whose reply the page waits for anyway.

#include <condition_variable>
#include <cstdint>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "contract/dispatcher.hpp"
#include "core/task_pool.hpp"

namespace nubo {

class CallLanes {
 public:
  // `readers`: how many reads may run at once.
  explicit CallLanes(std::size_t readers) : beside_(readers) {}

  // `long_work`: an ordered call that copies or replaces whole files; reads
  // sent after it do not wait for it.
  void submit(Lane lane, std::function<void()> work, bool long_work = false);

 private:
  void finish_ordered(std::uint64_t sequence);
  void wait_for_ordered(std::uint64_t sequence);

  std::mutex mutex_;
  std::condition_variable finished_changed_;
  std::uint64_t submitted_ = 0;
  std::uint64_t finished_ = 0;
  std::uint64_t last_short_ = 0;  // the newest ordered call a read must wait for
  // Declared last: the pools are joined first, while the counters above still live.
  TaskPool beside_;
  TaskPool ordered_{1};
};

// The ordered calls that copy or replace whole files, which may take minutes.
bool runs_long(std::string_view name);

// Queues the command in its row's lane; an unknown name is answered "Command
// <name> not found" from the ordered lane.
void submit_command(CallLanes& lanes, Dispatcher& dispatcher, std::string name, Json arguments, Responder respond);

}  // namespace nubo
