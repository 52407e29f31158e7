/*
 * Decodes one release format from JSON by sending each field, by its index in the field list, to
 * the reader for its type. The list and the switch must keep the same order.
 */
#include "commands/releases/release_format_input.hpp"

#include "core/json_record.hpp"

namespace nubo::releases {

namespace {

// The two entries marked true, at indexes 0 and 4, are those read into plain members; the other
// four go into optionals.
constexpr RecordField kFields[] = {{"format", true},      {"bitrate"},         {"bit_depth"},
                                   {"sample_rate"},       {"normalize", true}, {"lufs_target"}};
constexpr RecordLayout kLayout{"ReleaseFormatInput", kFields};

// Reads field `index` (in field order) from `value` into `out`.
void read_field(std::size_t index, const Json& value, ReleaseFormatInput& out) {
  switch (index) {
    case 0: out.format = read_string(value); break;
    case 1: out.bitrate = read_optional_i32(value); break;
    case 2: out.bit_depth = read_optional_i32(value); break;
    case 3: out.sample_rate = read_optional_i32(value); break;
    case 4: out.normalize = read_bool(value); break;
    case 5: out.lufs_target = read_optional_f64(value); break;
  }
}

}  // namespace

ReleaseFormatInput decode_release_format_input(const Json& value) {
  // Starts with no optional set and normalize false, which stay for any field the callback does
  // not receive.
  ReleaseFormatInput out;
  decode_record(value, kLayout, [&](std::size_t index, const Json& field) { read_field(index, field, out); });
  return out;
}

}  // namespace nubo::releases
