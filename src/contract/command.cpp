/*
 * Reads a command's arguments out of its JSON payload by key and keeps the table of commands by
 * name. Typed reads go through value, then required, then find, so a missing key and a value of
 * the wrong type both end as a CommandError worded by invalid.
 */
#include "contract/command.hpp"

#include <stdexcept>

namespace nubo {

const Json* Args::find(std::string_view key) const {
  // A payload such as null has no keys: optional reads then give none, and required ones report
  // the key missing.
  if (!payload_.is_object()) return nullptr;
  const auto it = payload_.find(key);
  return it == payload_.end() ? nullptr : &*it;
}

CommandError Args::invalid(std::string_view key, const std::string& cause) const {
  return CommandError("invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + cause);
}

const Json& Args::required(std::string_view key) const {
  const Json* member = find(key);
  if (member == nullptr) {
    throw invalid(key, "command " + command_ + " missing required key " + std::string(key));
  }
  return *member;
}

std::string Args::text(std::string_view key) const { return value(key, read_string); }

std::optional<std::string> Args::optional_text(std::string_view key) const {
  const Json* member = find(key);
  if (member == nullptr || member->is_null()) return std::nullopt;
  return value(key, read_string);
}

bool Args::boolean(std::string_view key) const { return value(key, read_bool); }

std::optional<bool> Args::optional_bool(std::string_view key) const {
  const Json* member = find(key);
  if (member == nullptr || member->is_null()) return std::nullopt;
  return value(key, read_bool);
}

void CommandRegistry::add(CommandRow row) {
  // Copied first, because emplace may use up `row` even when the name is taken, and the error text
  // still needs it.
  const std::string name = row.name;
  if (!rows_.emplace(name, std::move(row)).second) {
    throw std::logic_error("command registered twice: " + name);
  }
}

const CommandRow* CommandRegistry::find(std::string_view name) const {
  const auto it = rows_.find(name);
  return it == rows_.end() ? nullptr : &it->second;
}

}  // namespace nubo
