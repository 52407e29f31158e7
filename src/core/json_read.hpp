#pragma once
// Reading JSON values with the texts a JSON deserialiser gives on a mismatch:
// "invalid type: integer `5`, expected a string", "missing field `name`".

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/errors.hpp"

namespace nubo {

// Ordered, so that records keep their fields in definition order.
using Json = nlohmann::ordered_json;

// A value that does not fit what was wanted; its text is the cause.
class JsonReadError : public CommandError {
 public:
  using CommandError::CommandError;
};

// Deeper nesting than this is refused before parsing: the JSON library
// recurses per level when copying and printing, so 100,000 levels overflow the stack.
inline constexpr std::size_t kMaxJsonDepth = 256;

// "nesting deeper than 256 levels" when `text` opens more arrays or objects
// at once than kMaxJsonDepth (brackets inside strings do not count); empty otherwise.
std::string json_depth_fault(std::string_view text);

// How a found value is named in a type error: "null", "boolean `true`",
// "integer `5`", "floating point `1.5`", "string \"x\"", "sequence", "map".
std::string describe_json_value(const Json& value);

// "invalid type: <found>, expected <expected>".
std::string json_type_error(const Json& found, std::string_view expected);

// Text in a string's debug form: quoted, with \" \\ \n \t \r and \u{..} escapes.
std::string debug_quoted(std::string_view text);

// Readers of one value. `expected` words: "a string", "a boolean", "a sequence", "i32"...
std::string read_string(const Json& value);
bool read_bool(const Json& value);
// A whole number within [min, max]; `type_name` like "i32" or "u8" names the range.
std::int64_t read_integer(const Json& value, std::int64_t min, std::int64_t max,
                          std::string_view type_name);
double read_number(const Json& value);

// Field access inside a record argument; keys the record does not name are ignored.
class RecordReader {
 public:
  // Throws "invalid type: ..., expected struct <name>" when `value` is not an object.
  RecordReader(const Json& value, std::string struct_name);

  std::string text(std::string_view field) const;
  std::optional<std::string> optional_text(std::string_view field) const;
  bool boolean(std::string_view field) const;
  std::optional<bool> optional_bool(std::string_view field) const;
  std::int64_t integer(std::string_view field, std::int64_t min, std::int64_t max,
                       std::string_view type_name) const;
  std::optional<std::int64_t> optional_integer(std::string_view field, std::int64_t min,
                                               std::int64_t max,
                                               std::string_view type_name) const;
  std::optional<double> optional_number(std::string_view field) const;
  // The raw member, or nullptr when absent.
  const Json* find(std::string_view field) const;

 private:
  const Json& required(std::string_view field) const;
  const Json* present(std::string_view field) const;  // absent or null -> nullptr

  const Json& value_;
  std::string struct_name_;
};

}  // namespace nubo
