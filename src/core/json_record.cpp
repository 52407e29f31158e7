/*
 * Decodes a JSON value into a record by pairing its contents with a field layout and handing each
 * pair to the caller's read_field. decode_record chooses the object or array path from the kind of
 * value, and neither path stores anything itself. Errors surface as exceptions at the first fault,
 * so read_field may already have run for earlier fields when one is thrown. The optional readers
 * at the end settle null before passing on to the strict readers.
 */
#include "core/json_record.hpp"

#include <algorithm>
#include <vector>

namespace nubo {

namespace {

std::string struct_text(const RecordLayout& layout) { return "struct " + std::string(layout.name); }

JsonReadError invalid_length(std::size_t length, const std::string& expected) {
  return JsonReadError("invalid length " + std::to_string(length) + ", expected " + expected);
}

void decode_object(const Json& object, const RecordLayout& layout, const FieldReader& read_field) {
  // A deserialiser over a sorted map meets the keys in byte order, so the
  // first bad value reported is the one whose key sorts first.
  std::vector<std::pair<std::string_view, const Json*>> entries;
  // The entries are views and pointers into `object`, which therefore has to stay unchanged until
  // the loop below is done.
  entries.reserve(object.size());
  for (auto it = object.begin(); it != object.end(); ++it) entries.emplace_back(it.key(), &it.value());
  if (layout.key_order == KeyOrder::Sorted) {
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  }

  // Tracks presence, not content: a required field given as null is not missing, and read_field
  // decides whether null fits.
  std::vector<bool> given(layout.fields.size(), false);
  for (const auto& [key, value] : entries) {
    const auto position = match_record_field(layout, key);
    if (!position) continue;
    read_field(*position, *value);
    given[*position] = true;
  }
  // Runs after every entry was read, so a value of the wrong type is reported ahead of a missing
  // field.
  for (std::size_t i = 0; i < layout.fields.size(); ++i) {
    if (layout.fields[i].required && !given[i]) {
      throw JsonReadError("missing field `" + std::string(layout.fields[i].name) + "`");
    }
  }
}

void decode_array(const Json& array, const RecordLayout& layout, const FieldReader& read_field) {
  const std::size_t count = layout.fields.size();
  const std::string whole_length = struct_text(layout) + " with " + std::to_string(count) + " elements";
  for (std::size_t i = 0; i < count; ++i) {
    // Two elements for three fields are both read before "invalid length 2" is thrown, so a bad
    // element wins over the wrong length. The `required` flag plays no part here: an optional
    // field still needs its element.
    if (i >= array.size()) throw invalid_length(array.size(), whole_length);
    read_field(i, array[i]);
  }
  if (array.size() > count) {
    throw invalid_length(array.size(), layout.long_array_names_struct ? whole_length : "fewer elements in array");
  }
}

}  // namespace

// Compares exact bytes, so case matters, and the first field wins if a layout repeats a name.
std::optional<std::size_t> match_record_field(const RecordLayout& layout, std::string_view key) {
  for (std::size_t i = 0; i < layout.fields.size(); ++i) {
    if (layout.fields[i].name == key) return i;
  }
  return std::nullopt;
}

void decode_record(const Json& value, const RecordLayout& layout, const FieldReader& read_field) {
  if (value.is_object()) return decode_object(value, layout, read_field);
  if (value.is_array()) return decode_array(value, layout, read_field);
  throw JsonReadError(json_type_error(value, struct_text(layout)));
}

std::optional<std::string> read_optional_string(const Json& value) {
  if (value.is_null()) return std::nullopt;
  return read_string(value);
}

std::int32_t read_i32(const Json& value) {
  return static_cast<std::int32_t>(read_integer(value, INT32_MIN, INT32_MAX, "i32"));
}

std::optional<std::int32_t> read_optional_i32(const Json& value) {
  if (value.is_null()) return std::nullopt;
  return read_i32(value);
}

std::optional<double> read_optional_f64(const Json& value) {
  if (value.is_null()) return std::nullopt;
  return read_number(value);
}

std::optional<bool> read_optional_bool(const Json& value) {
  if (value.is_null()) return std::nullopt;
  return read_bool(value);
}

}  // namespace nubo
