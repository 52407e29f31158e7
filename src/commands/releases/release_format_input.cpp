#include "commands/releases/release_format_input.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>

namespace nubo::releases {

namespace {

constexpr std::string_view kStructName = "struct ReleaseFormatInput";
constexpr std::size_t kFieldCount = 6;

std::optional<std::int32_t> optional_i32(const Json& value) {
  if (value.is_null()) return std::nullopt;
  return static_cast<std::int32_t>(read_integer(value, std::numeric_limits<std::int32_t>::min(),
                                                std::numeric_limits<std::int32_t>::max(), "i32"));
}

std::optional<double> optional_f64(const Json& value) {
  if (value.is_null()) return std::nullopt;
  return read_number(value);
}

// Reads field `index` (in field order) from `value` into `out`.
void read_field(std::size_t index, const Json& value, ReleaseFormatInput& out) {
  switch (index) {
    case 0: out.format = read_string(value); break;
    case 1: out.bitrate = optional_i32(value); break;
    case 2: out.bit_depth = optional_i32(value); break;
    case 3: out.sample_rate = optional_i32(value); break;
    case 4: out.normalize = read_bool(value); break;
    case 5: out.lufs_target = optional_f64(value); break;
  }
}

constexpr std::string_view kFieldNames[kFieldCount] = {"format",      "bitrate",   "bit_depth",
                                                       "sample_rate", "normalize", "lufs_target"};

ReleaseFormatInput decode_object(const Json& object) {
  // The page's reader keeps object entries in key order, so faults are found in
  // that order ("bit_depth" before "bitrate"), whatever order the text had.
  std::vector<std::string_view> keys;
  keys.reserve(object.size());
  for (const auto& item : object.items()) keys.emplace_back(item.key());
  std::sort(keys.begin(), keys.end());

  ReleaseFormatInput out;
  bool seen[kFieldCount] = {};
  for (const std::string_view key : keys) {
    const auto* field = std::find(std::begin(kFieldNames), std::end(kFieldNames), key);
    if (field == std::end(kFieldNames)) continue;
    const auto index = static_cast<std::size_t>(field - std::begin(kFieldNames));
    read_field(index, object.find(key).value(), out);
    seen[index] = true;
  }
  if (!seen[0]) throw JsonReadError("missing field `format`");
  if (!seen[4]) throw JsonReadError("missing field `normalize`");
  return out;
}

ReleaseFormatInput decode_array(const Json& array) {
  ReleaseFormatInput out;
  for (std::size_t index = 0; index < kFieldCount; ++index) {
    if (index >= array.size()) {
      throw JsonReadError("invalid length " + std::to_string(array.size()) + ", expected " +
                          std::string(kStructName) + " with 6 elements");
    }
    read_field(index, array[index], out);
  }
  if (array.size() > kFieldCount) {
    throw JsonReadError("invalid length " + std::to_string(array.size()) +
                        ", expected fewer elements in array");
  }
  return out;
}

}  // namespace

ReleaseFormatInput decode_release_format_input(const Json& value) {
  if (value.is_object()) return decode_object(value);
  if (value.is_array()) return decode_array(value);
  throw JsonReadError(json_type_error(value, kStructName));
}

}  // namespace nubo::releases
