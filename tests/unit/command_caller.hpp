#pragma once
// Calls commands of the full command table through the dispatcher, as the page does.

#include <future>
#include <string>

#include "contract/dispatcher.hpp"
#include "core/task_pool.hpp"
#include "startup/registration.hpp"
#include "test_support.hpp"

namespace nubo::testing {

class CommandCaller {
 public:
  // The reply of one call, waited for; an unknown name answers "Command {} not found".
  Reply call(const std::string& name, const Json& args = Json::object()) {
    std::promise<Reply> answer;
    auto future = answer.get_future();
    if (!dispatcher_.dispatch(name, args, [&answer](Reply reply) { answer.set_value(std::move(reply)); })) {
      return Reply{false, command_not_found_text(name)};
    }
    return future.get();
  }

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

  AppState state;
  RecordingApp app;

 private:
  CommandRegistry registry_ = build_command_registry();
  TaskPool pool_{2};
  Dispatcher dispatcher_{registry_, state, app, pool_};
};

}  // namespace nubo::testing
