#pragma once
// Matches a command by name, reads its arguments, runs its body and answers.

#include <functional>
#include <string>

#include "contract/command.hpp"
#include "core/task_pool.hpp"

namespace nubo {

// A call's answer: the compact JSON of the value, or the error text.
struct Reply {
  bool ok = false;
  std::string body;
};

// Answers one call exactly once, from whichever thread finishes it.
using Responder = std::function<void(Reply)>;

// The JSON text the page receives: {"ok":<body>} around a success's JSON,
// {"error":"<text>"} for a failure. A success is wrapped in its own buffer.
std::string reply_envelope(Reply reply);

// "Command {} not found".
std::string command_not_found_text(std::string_view name);

class Dispatcher {
 public:
  Dispatcher(const CommandRegistry& registry, AppState& state, AppHandle& app, TaskPool& pool)
      : registry_(registry), state_(state), app_(app), pool_(pool) {}

  // False when no command has that name (the caller answers "Command {} not
  // found"). Otherwise the call has been answered (event-loop commands) or will
  // be answered by its task (task-pool commands).
  bool dispatch(const std::string& name, Json arguments, Responder respond);
  // The lane the command waits in; an unknown name waits in the ordered one.
  Lane lane_of(std::string_view name) const;
  // The state the commands share.
  const AppState& state() const { return state_; }

 private:
  Reply run(const CommandRow& row, const Json& arguments, bool on_event_loop);

  const CommandRegistry& registry_;
  AppState& state_;
  AppHandle& app_;
  TaskPool& pool_;
};

}  // namespace nubo
