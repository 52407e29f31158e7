/*
 * Reads typed values out of parsed JSON and words each mismatch as what was found against what was
 * expected. The read_ functions check one value and throw JsonReadError; RecordReader looks fields
 * up in an object and passes them on to those functions. Its required fields go through required()
 * and its optional ones through present(), which decides how a missing or null field is treated.
 * The depth check works on raw text, so it can be made before parsing.
 */
#include "core/json_read.hpp"

#include <cmath>
#include <cstdio>

namespace nubo {

namespace {

std::string float_text(double number) {
  // Whole numbers keep a ".0", so 3.0 does not look like an integer in a message. From 1e16 on the
  // exponent form below is used, which also keeps the text within the buffer.
  if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 1e16) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", number);
    return text;
  }
  // Shortest text that reads back to the same number.
  char text[32];
  // 17 significant digits are enough for any double, so the loop ends with an exact text at the
  // latest there; 0.1 already stops at one digit. NaN equals nothing, so it runs through all
  // rounds and still prints as "nan".
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(text, sizeof text, "%.*g", precision, number);
    if (std::strtod(text, nullptr) == number) break;
  }
  return text;
}

}  // namespace

// Returns an empty string when the depth is within the limit. It counts brackets without matching
// their kinds and does not otherwise validate the text.
std::string json_depth_fault(std::string_view text) {
  std::size_t depth = 0;
  bool in_string = false, escaped = false;
  for (const char c : text) {
    // Brackets inside strings do not nest. The escaped flag covers exactly one character, so a
    // quote after a backslash does not end the string, while one after two backslashes does.
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) return "nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return {};
}

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  // Taken as unsigned, so bytes from 0x80 up are not mistaken for control characters and UTF-8
  // text passes through unchanged.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char escape[12];
          std::snprintf(escape, sizeof escape, "\\u{%x}", c);
          out += escape;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// Scalars are shown with their value, while arrays and objects are only named, which keeps
// messages short for large input.
std::string describe_json_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Json::value_t::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float: return "floating point `" + float_text(value.get<double>()) + "`";
    case Json::value_t::string: return "string " + debug_quoted(value.get_ref<const std::string&>());
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    case Json::value_t::binary: return "byte array";
    case Json::value_t::discarded: break;
  }
  return "unknown value";
}

std::string json_type_error(const Json& found, std::string_view expected) {
  return "invalid type: " + describe_json_value(found) + ", expected " + std::string(expected);
}

std::string read_string(const Json& value) {
  if (!value.is_string()) throw JsonReadError(json_type_error(value, "a string"));
  return value.get<std::string>();
}

bool read_bool(const Json& value) {
  if (!value.is_boolean()) throw JsonReadError(json_type_error(value, "a boolean"));
  return value.get<bool>();
}

std::int64_t read_integer(const Json& value, std::int64_t min, std::int64_t max,
                          std::string_view type_name) {
  // Must come before the general integer test, which is also true for unsigned values. The
  // comparison is made in 64 unsigned bits, before the cast, because a number such as
  // 18446744073709551615 would turn into -1 in the signed type.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(max)) {
      throw JsonReadError("invalid value: integer `" + std::to_string(number) + "`, expected " +
                          std::string(type_name));
    }
    return static_cast<std::int64_t>(number);
  }
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number < min || number > max) {
      throw JsonReadError("invalid value: integer `" + std::to_string(number) + "`, expected " +
                          std::string(type_name));
    }
    return number;
  }
  // Floats end here too, even whole ones: 3.0 is refused as a floating point value.
  throw JsonReadError(json_type_error(value, type_name));
}

// Integers are accepted as well and converted to double.
double read_number(const Json& value) {
  if (!value.is_number()) throw JsonReadError(json_type_error(value, "f64"));
  return value.get<double>();
}

RecordReader::RecordReader(const Json& value, std::string struct_name)
    : value_(value), struct_name_(std::move(struct_name)) {
  if (!value_.is_object()) {
    // Uses the member because the parameter has already been moved from.
    throw JsonReadError(json_type_error(value_, "struct " + struct_name_));
  }
}

// Null means that the key is missing; a key holding JSON null gives a pointer to that null value.
const Json* RecordReader::find(std::string_view field) const {
  const auto it = value_.find(field);
  return it == value_.end() ? nullptr : &*it;
}

// A null value passes here and is refused by the typed reader, so the message tells "missing
// field" apart from "invalid type: null".
const Json& RecordReader::required(std::string_view field) const {
  const Json* member = find(field);
  if (member == nullptr) throw JsonReadError("missing field `" + std::string(field) + "`");
  return *member;
}

// Treats a missing key and an explicit null alike, so the optional readers return nullopt for
// both. A value of the wrong type still throws there; it is not taken as absent.
const Json* RecordReader::present(std::string_view field) const {
  const Json* member = find(field);
  return (member == nullptr || member->is_null()) ? nullptr : member;
}

std::string RecordReader::text(std::string_view field) const { return read_string(required(field)); }

std::optional<std::string> RecordReader::optional_text(std::string_view field) const {
  const Json* member = present(field);
  if (member == nullptr) return std::nullopt;
  return read_string(*member);
}

bool RecordReader::boolean(std::string_view field) const { return read_bool(required(field)); }

std::optional<bool> RecordReader::optional_bool(std::string_view field) const {
  const Json* member = present(field);
  if (member == nullptr) return std::nullopt;
  return read_bool(*member);
}

std::int64_t RecordReader::integer(std::string_view field, std::int64_t min, std::int64_t max,
                                   std::string_view type_name) const {
  return read_integer(required(field), min, max, type_name);
}

std::optional<std::int64_t> RecordReader::optional_integer(std::string_view field,
                                                           std::int64_t min, std::int64_t max,
                                                           std::string_view type_name) const {
  const Json* member = present(field);
  if (member == nullptr) return std::nullopt;
  return read_integer(*member, min, max, type_name);
}

std::optional<double> RecordReader::optional_number(std::string_view field) const {
  const Json* member = present(field);
  if (member == nullptr) return std::nullopt;
  return read_number(*member);
}

}  // namespace nubo
