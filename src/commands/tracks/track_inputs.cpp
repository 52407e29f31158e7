/*
 * Turns the JSON arguments of the track commands into typed inputs. A layout for each record lists
 * its field names and which are required; decode_record matches the JSON against it and calls back
 * with a position and a value, which the callback stores in the matching member. Create and update
 * share positions 2 to 20 through read_shared_field. Only these position numbers tie layouts and
 * switches together, so both must change at once.
 */
#include "commands/tracks/track_inputs.hpp"

#include <array>

#include "core/json_record.hpp"

namespace nubo::tracks {

namespace {

// Positions 2 to 20 of both inputs, in field order.
constexpr std::array<std::string_view, 19> kSharedFieldNames = {
    "master_file_path", "track_number", "disc_number", "primary_artist_id", "featuring_artists",
    "isrc", "iswc", "album", "genre", "year", "composer", "lyricist", "publisher", "label",
    "copyright", "bpm", "key", "explicit", "notes"};

// Name i of the list sits at position i + 2: "master_file_path" at 2, "year" (index 9) at 11,
// "notes" (index 18) at 20. A name inserted in the middle shifts the later cases of
// read_shared_field.
constexpr std::size_t kFirstSharedPosition = 2;

template <std::size_t N>
constexpr std::array<RecordField, N> input_fields(std::string_view first, bool title_required) {
  // N must be 2 + 19 = 21. A smaller N would write past the array, which fails to compile in these
  // constexpr uses; a larger one would leave unnamed fields at the end.
  std::array<RecordField, N> fields{};
  fields[0] = {first, true};
  fields[1] = {"title", title_required};
  for (std::size_t i = 0; i < kSharedFieldNames.size(); ++i) fields[kFirstSharedPosition + i] = {kSharedFieldNames[i], false};
  return fields;
}

constexpr auto kCreateFields = input_fields<21>("project_id", true);
// Only the id is required: an edit without a title keeps the old one.
constexpr auto kUpdateFields = input_fields<21>("id", false);
constexpr std::array<RecordField, 3> kReorderFields = {
    RecordField{"id", true}, RecordField{"order_index", true}, RecordField{"track_number", true}};

const RecordLayout kCreateLayout{"CreateTrackInput", kCreateFields};
const RecordLayout kUpdateLayout{"UpdateTrackInput", kUpdateFields};
const RecordLayout kReorderLayout{"ReorderItem", kReorderFields};

// How an input reads its numbers: a create takes only numbers; an edit also
// takes an empty text, the number field the user emptied, as "clear it".
enum class Numbers { Given, Clearable };

// Has three outcomes for an edit: null gives an empty outer optional (leave as is), "" gives an
// outer one holding an empty inner one (store NULL), and 5 gives both filled.
template <class Number, class Read>
ClearableNumber<Number> read_clearable(const Json& value, Numbers numbers, Read read) {
  if (value.is_null()) return std::nullopt;
  if (numbers == Numbers::Clearable && value.is_string() && value.get_ref<const std::string&>().empty()) {
    // std::in_place fills the outer optional with an empty inner one; returning std::nullopt would
    // mean "leave as is" instead.
    return ClearableNumber<Number>(std::in_place);
  }
  // An empty text in a create also arrives here and is left to `read`, like other values that are
  // not null.
  return std::optional<Number>(read(value));
}

void read_shared_field(TrackFieldValues& fields, std::size_t position, const Json& value, Numbers numbers) {
  const auto integer = [&] { return read_clearable<std::int32_t>(value, numbers, read_i32); };
  // Needs no default: the callers handle positions 0 and 1 themselves, and both layouts end at 20.
  switch (position) {
    case 2: fields.master_file_path = read_optional_string(value); break;
    case 3: fields.track_number = integer(); break;
    case 4: fields.disc_number = integer(); break;
    case 5: fields.primary_artist_id = read_optional_string(value); break;
    case 6: fields.featuring_artists = read_optional_string(value); break;
    case 7: fields.isrc = read_optional_string(value); break;
    case 8: fields.iswc = read_optional_string(value); break;
    case 9: fields.album = read_optional_string(value); break;
    case 10: fields.genre = read_optional_string(value); break;
    case 11: fields.year = integer(); break;
    case 12: fields.composer = read_optional_string(value); break;
    case 13: fields.lyricist = read_optional_string(value); break;
    case 14: fields.publisher = read_optional_string(value); break;
    case 15: fields.label = read_optional_string(value); break;
    case 16: fields.copyright = read_optional_string(value); break;
    case 17: fields.bpm = read_clearable<double>(value, numbers, read_number); break;
    case 18: fields.key = read_optional_string(value); break;
    // Read as a double, so a tempo such as 92.5 keeps its fraction.
    case 19: fields.is_explicit = read_optional_bool(value); break;
    case 20: fields.notes = read_optional_string(value); break;
  }
}

}  // namespace

CreateTrackInput decode_create_track_input(const Json& value) {
  CreateTrackInput input;
  decode_record(value, kCreateLayout, [&](std::size_t position, const Json& field) {
    if (position == 0) {
      input.project_id = read_string(field);
    } else if (position == 1) {
      input.title = read_string(field);
    } else {
      read_shared_field(input, position, field, Numbers::Given);
    }
  });
  return input;
}

UpdateTrackInput decode_update_track_input(const Json& value) {
  UpdateTrackInput input;
  decode_record(value, kUpdateLayout, [&](std::size_t position, const Json& field) {
    if (position == 0) {
      input.id = read_string(field);
    } else if (position == 1) {
      // Read as optional, unlike the title of a create, so null means no change.
      input.title = read_optional_string(field);
    } else {
      read_shared_field(input, position, field, Numbers::Clearable);
    }
  });
  return input;
}

ReorderItem decode_reorder_item(const Json& value) {
  // All three fields are required, so the zero defaults of the numbers do not remain after a
  // successful decode.
  ReorderItem item;
  decode_record(value, kReorderLayout, [&](std::size_t position, const Json& field) {
    switch (position) {
      case 0: item.id = read_string(field); break;
      case 1: item.order_index = read_i32(field); break;
      case 2: item.track_number = read_i32(field); break;
    }
  });
  return item;
}

std::vector<ReorderItem> decode_reorder_items(const Json& value) {
  // Checked first because looping over a JSON object would visit its values as if they were items.
  if (!value.is_array()) throw JsonReadError(json_type_error(value, "a sequence"));
  std::vector<ReorderItem> items;
  items.reserve(value.size());
  for (const Json& element : value) items.push_back(decode_reorder_item(element));
  return items;
}

}  // namespace nubo::tracks
