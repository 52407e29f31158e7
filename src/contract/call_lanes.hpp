#pragma once
// Where the page's calls wait their turn: every call in one lane, in arrival
// order, except the reads, which run at once on a few threads beside it.

#include <cstddef>
#include <functional>
#include <string>

#include "contract/dispatcher.hpp"
#include "core/task_pool.hpp"

namespace nubo {

class CallLanes {
 public:
  // `readers`: how many reads may run at once.
  explicit CallLanes(std::size_t readers) : beside_(readers) {}

  void submit(Lane lane, std::function<void()> work);

 private:
  TaskPool beside_;
  TaskPool ordered_{1};
};

// Queues the command in its row's lane; an unknown name is answered "Command
// <name> not found" from the ordered lane.
void submit_command(CallLanes& lanes, Dispatcher& dispatcher, std::string name, Json arguments, Responder respond);

}  // namespace nubo
