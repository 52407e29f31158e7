#pragma once
// Calls commands through the real dispatcher, as the page does, and waits for
// each reply, whether the event loop or a task-pool worker gives it.

#include <future>
#include <stdexcept>
#include <string>

#include "contract/dispatcher.hpp"
#include "core/task_pool.hpp"
#include "startup/registration.hpp"
#include "support/test_support.hpp"

namespace nubo::testing {

// Dispatches one call and waits for its reply; an unknown name answers
// "Command {} not found".
inline Reply call_command(Dispatcher& dispatcher, const std::string& name, const Json& args) {
  std::promise<Reply> answer;
  auto future = answer.get_future();
  if (!dispatcher.dispatch(name, args, [&answer](Reply reply) { answer.set_value(std::move(reply)); })) {
    return Reply{false, command_not_found_text(name)};
  }
  return future.get();
}

class CommandCaller {
 public:
  // The full command table over a state of its own.
  CommandCaller() : CommandCaller(own_state_) {}
  // `registry` (the full table by default) over `shared`, which must outlive the caller.
  explicit CommandCaller(AppState& shared, CommandRegistry registry = build_command_registry())
      : state(shared), registry_(std::move(registry)) {}
  CommandCaller(const CommandCaller&) = delete;
  CommandCaller& operator=(const CommandCaller&) = delete;

  // The reply of one call, waited for.
  Reply call(const std::string& name, const Json& args = Json::object()) {
    return call_command(dispatcher_, name, args);
  }

  // The dispatcher itself, for a call that must not be waited for.
  Dispatcher& dispatcher() { return dispatcher_; }

  // The reply value of a call that must succeed.
  Json value(const std::string& name, const Json& args = Json::object()) {
    const Reply reply = call(name, args);
    if (!reply.ok) throw std::runtime_error(name + " failed: " + reply.body);
    return Json::parse(reply.body);
  }

  // The error text of a call that must fail.
  std::string error(const std::string& name, const Json& args = Json::object()) {
    const Reply reply = call(name, args);
    if (reply.ok) throw std::runtime_error(name + " succeeded: " + reply.body);
    return reply.body;
  }

 private:
  AppState own_state_;  // first: `state` may name it

 public:
  AppState& state;
  RecordingApp app;

 private:
  CommandRegistry registry_;
  // Declared after what its tasks use, so its workers are joined before that goes.
  TaskPool pool_{2};
  Dispatcher dispatcher_{registry_, state, app, pool_};
};

}  // namespace nubo::testing
