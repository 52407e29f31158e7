#include "contract/dispatcher.hpp"

#include <cstdio>
#include <cstdlib>

namespace nubo {

namespace {

[[noreturn]] void end_process_on_fatal(const std::string& message) {
  std::fprintf(stderr, "fatal error on the event loop: %s\n", message.c_str());
  std::fflush(stderr);
  std::_Exit(101);
}

Reply serialize(CommandResult result) {
  try {
    return Reply{true, std::move(result).take_text()};
  } catch (const Json::exception& error) {
    return Reply{false, error.what()};
  }
}

}  // namespace

std::string reply_envelope(Reply reply) {
  if (!reply.ok) {
    Json envelope = Json::object();
    envelope["error"] = std::move(reply.body);
    return envelope.dump(-1, ' ', true);
  }
  static constexpr std::string_view kOpen = "{\"ok\":";
  // With room left behind the text (long lists reserve some), the text is
  // shifted in place instead of copied into a second buffer.
  if (reply.body.capacity() >= reply.body.size() + kOpen.size() + 1) {
    reply.body.insert(0, kOpen);
    reply.body += '}';
    return std::move(reply.body);
  }
  // Otherwise one copy of the exact size, not a doubled buffer.
  std::string envelope;
  envelope.reserve(kOpen.size() + reply.body.size() + 1);
  envelope += kOpen;
  envelope += reply.body;
  envelope += '}';
  return envelope;
}

std::string command_not_found_text(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

Reply Dispatcher::run(const CommandRow& row, const Json& arguments, bool on_event_loop) {
  try {
    const Args args(row.name, arguments);
    Invocation invocation{args, state_, app_};
    return serialize(row.body(invocation));
  } catch (const CommandError& error) {
    return Reply{false, error.what()};
  } catch (const FatalError& error) {
    if (on_event_loop) end_process_on_fatal(error.what());
    // On a worker only this task ends; its caller still hears why.
    std::fprintf(stderr, "fatal error in command %s: %s\n", row.name.c_str(), error.what());
    return Reply{false, error.what()};
  } catch (const std::exception& error) {
    return Reply{false, error.what()};
  }
}

Lane Dispatcher::lane_of(std::string_view name) const {
  const CommandRow* row = registry_.find(name);
  return row == nullptr ? Lane::Ordered : row->lane;
}

bool Dispatcher::dispatch(const std::string& name, Json arguments, Responder respond) {
  const CommandRow* row = registry_.find(name);
  if (row == nullptr) return false;
  if (row->runs_on == RunsOn::EventLoop) {
    respond(run(*row, arguments, true));
    return true;
  }
  pool_.spawn([this, row, arguments = std::move(arguments), respond = std::move(respond)] {
    respond(run(*row, arguments, false));
  });
  return true;
}

}  // namespace nubo
