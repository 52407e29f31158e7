#pragma once
// Commands: argument reading, the registration table and its rows.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contract/app_handle.hpp"
#include "contract/app_state.hpp"
#include "core/json_read.hpp"

namespace nubo {

// Reads a command's arguments from its JSON object by their camelCase keys.
// Every failure throws CommandError with the full text
// "invalid args `<key>` for command `<command>`: <cause>".
class Args {
 public:
  Args(std::string command, const Json& payload) : command_(std::move(command)), payload_(payload) {}

  std::string text(std::string_view key) const;
  std::optional<std::string> optional_text(std::string_view key) const;
  bool boolean(std::string_view key) const;
  std::optional<bool> optional_bool(std::string_view key) const;

  // A required argument read by `read`, which throws JsonReadError with the cause.
  template <class Read>
  auto value(std::string_view key, Read&& read) const -> decltype(read(std::declval<const Json&>())) {
    const Json& member = required(key);
    try {
      return read(member);
    } catch (const JsonReadError& error) {
      throw invalid(key, error.what());
    }
  }

  // A required list whose elements are read by `read_element`.
  template <class Read>
  auto list(std::string_view key, Read&& read_element) const
      -> std::vector<decltype(read_element(std::declval<const Json&>()))> {
    return value(key, [&](const Json& member) {
      if (!member.is_array()) throw JsonReadError(json_type_error(member, "a sequence"));
      std::vector<decltype(read_element(member))> items;
      items.reserve(member.size());
      for (const Json& element : member) items.push_back(read_element(element));
      return items;
    });
  }

  const std::string& command() const noexcept { return command_; }

 private:
  const Json& required(std::string_view key) const;
  const Json* find(std::string_view key) const;
  CommandError invalid(std::string_view key, const std::string& cause) const;

  std::string command_;
  const Json& payload_;
};

// What a command body receives: its arguments and the injected values.
struct Invocation {
  const Args& args;
  AppState& state;
  AppHandle& app;
};

// EventLoop: run within dispatch, one after another in arrival order (the
// host dispatches from one lane thread of its own, never the window's).
// TaskPool: started on the pool, concurrently with everything else.
enum class RunsOn { EventLoop, TaskPool };

// Ordered: waits its turn in the one lane with every other ordered call, in
// arrival order. Beside: only reads (the library through read_database,
// settings, files), so it runs beside the lane at once and long work in the
// lane never holds it up; it sees every write answered before it was sent.
enum class Lane { Ordered, Beside };

// A body's result: the reply value (null for "no value"), or the reply's JSON
// text already written, for lists written row by row from their statement.
class CommandResult {
 public:
  CommandResult(Json value) : value_(std::move(value)) {}
  static CommandResult json_text(std::string text) {
    CommandResult result{Json()};
    result.text_ = std::move(text);
    return result;
  }

  // The compact JSON text; throws Json::exception when the value has none.
  std::string take_text() && { return text_ ? std::move(*text_) : value_.dump(); }

 private:
  Json value_;
  std::optional<std::string> text_;
};

using CommandBody = std::function<CommandResult(Invocation&)>;

struct CommandRow {
  std::string name;
  // The JSON keys the body reads, in reading order.
  std::vector<std::string> keys;
  // Injected values, in the body's order: "state", "app".
  std::vector<std::string> injected;
  RunsOn runs_on = RunsOn::EventLoop;
  CommandBody body;
  Lane lane = Lane::Ordered;
};

class CommandRegistry {
 public:
  // Adds a row; a second row with the same name is a programming error.
  void add(CommandRow row);
  const CommandRow* find(std::string_view name) const;
  const std::map<std::string, CommandRow, std::less<>>& rows() const noexcept { return rows_; }

 private:
  std::map<std::string, CommandRow, std::less<>> rows_;
};

}  // namespace nubo
