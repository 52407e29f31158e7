#pragma once
// Record arguments: a JSON object read by field name, or a JSON array holding
// one element per field in field order, with a JSON deserialiser's error texts.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/json_read.hpp"

namespace nubo {

struct RecordField {
  std::string_view name;
  bool required = false;
};

// The order in which an object's entries are read.
enum class KeyOrder {
  Sorted,     // byte order of the keys, as a deserialiser over a sorted map meets them
  AsWritten,  // the order of the text
};

// What a record looks like to the decoder: "struct <name>" and its fields in order.
struct RecordLayout {
  std::string_view name;
  std::span<const RecordField> fields;
  KeyOrder key_order = KeyOrder::Sorted;
  // An array longer than the record is told "expected fewer elements in
  // array"; with this set, "expected struct <name> with <n> elements".
  bool long_array_names_struct = false;
};

// Stores the value of the field at `position`; throws JsonReadError when it does not fit.
using FieldReader = std::function<void(std::size_t position, const Json& value)>;

// Decodes one record. An object's entries are read in the layout's key order
// (unknown keys passed over unread), then the required fields not given fail
// with "missing field `x`" in field order. An array must hold exactly one
// element per field. Anything else fails with "invalid type: ..., expected
// struct <name>". Throws JsonReadError.
void decode_record(const Json& value, const RecordLayout& layout, const FieldReader& read_field);

// The position of the field named exactly `key`, or none.
std::optional<std::size_t> match_record_field(const RecordLayout& layout, std::string_view key);

// Value readers for optional fields: null gives none.
std::optional<std::string> read_optional_string(const Json& value);
std::optional<std::int32_t> read_optional_i32(const Json& value);
std::optional<double> read_optional_f64(const Json& value);
std::optional<bool> read_optional_bool(const Json& value);
// A required signed 32-bit integer ("i32" in the error texts).
std::int32_t read_i32(const Json& value);

}  // namespace nubo
