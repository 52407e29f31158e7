// The track commands' record arguments: object and array forms, key matching,
// value kinds, and the exact texts of every decoding failure.

#include <gtest/gtest.h>

#include "commands/tracks/track_inputs.hpp"
#include "support/tracks_fixture.hpp"

namespace nubo {
namespace {

using tracks::decode_create_track_input;
using tracks::decode_reorder_items;
using tracks::decode_update_track_input;

// What a decoder gives, or its error text.
template <class Decode>
std::string decode_error(Decode decode, const Json& value) {
  // Only JsonReadError becomes text; another exception passes through and fails the test.
  // "decoded" matches none of the expected texts, so an input accepted by mistake shows up in the
  // comparison.
  try {
    decode(value);
  } catch (const JsonReadError& error) {
    return error.what();
  }
  return "decoded";
}

// Puts the two required texts first and fills up with nulls, which optional fields accept, so that
// the length is the one thing wrong with the array. A length below 2 still gives two elements.
Json create_array_of(std::size_t length) {
  Json array = Json::array({"p", "t"});
  while (array.size() < length) array.push_back(nullptr);
  return array;
}

TEST(TrackInputs, CreateInputFailuresGiveTheReadersTexts) {
  struct Case {
    const char* description;
    Json input;
    const char* expected;
  };
  // Inputs with two faults fix which one is reported. Keys are read in byte order, so of a bad
  // title and a bad project_id the latter is named, and given values are read before missing
  // fields are looked for. Array elements are likewise read before the length is judged. A number
  // of the wrong kind, such as 2024.0, is an "invalid type", while an integer outside -2147483648
  // to 2147483647 is an "invalid value".
  const Case cases[] = {
      {"empty object: first required field", Json::object(), "missing field `project_id`"},
      {"no title", {{"project_id", "p"}}, "missing field `title`"},
      {"camelCase keys are other keys", {{"projectId", "p"}, {"title", "t"}}, "missing field `project_id`"},
      {"Title is not title", {{"project_id", "p"}, {"Title", "t"}}, "missing field `title`"},
      {"null title is a type error", {{"project_id", "p"}, {"title", nullptr}},
       "invalid type: null, expected a string"},
      {"real for an integer", {{"project_id", "p"}, {"title", "t"}, {"year", 2024.0}},
       "invalid type: floating point `2024.0`, expected i32"},
      {"exponent form is a real", {{"project_id", "p"}, {"title", "t"}, {"track_number", Json::parse("1e3")}},
       "invalid type: floating point `1000.0`, expected i32"},
      {"integer beyond 32 bits", {{"project_id", "p"}, {"title", "t"}, {"year", 3000000000LL}},
       "invalid value: integer `3000000000`, expected i32"},
      {"negative beyond 32 bits", {{"project_id", "p"}, {"title", "t"}, {"disc_number", -2147483649LL}},
       "invalid value: integer `-2147483649`, expected i32"},
      {"digits in a string for an integer", {{"project_id", "p"}, {"title", "t"}, {"year", "2024"}},
       "invalid type: string \"2024\", expected i32"},
      {"string for the real", {{"project_id", "p"}, {"title", "t"}, {"bpm", "120"}},
       "invalid type: string \"120\", expected f64"},
      {"a create has no number to clear", {{"project_id", "p"}, {"title", "t"}, {"track_number", ""}},
       "invalid type: string \"\", expected i32"},
      {"number for explicit", {{"project_id", "p"}, {"title", "t"}, {"explicit", 1}},
       "invalid type: integer `1`, expected a boolean"},
      {"string for explicit", {{"project_id", "p"}, {"title", "t"}, {"explicit", "true"}},
       "invalid type: string \"true\", expected a boolean"},
      {"true for a text", {{"project_id", "p"}, {"title", "t"}, {"isrc", true}},
       "invalid type: boolean `true`, expected a string"},
      {"first bad key in byte order wins", {{"title", 5}, {"project_id", 7}},
       "invalid type: integer `7`, expected a string"},
      {"bad value before a missing field", {{"project_id", "p"}, {"year", "x"}},
       "invalid type: string \"x\", expected i32"},
      {"string instead of a record", "song", "invalid type: string \"song\", expected struct CreateTrackInput"},
      {"number instead of a record", 5, "invalid type: integer `5`, expected struct CreateTrackInput"},
      {"boolean instead of a record", false, "invalid type: boolean `false`, expected struct CreateTrackInput"},
      {"null instead of a record", nullptr, "invalid type: null, expected struct CreateTrackInput"},
      {"short array", Json::array({"p", "t"}), "invalid length 2, expected struct CreateTrackInput with 21 elements"},
      {"empty array", Json::array(), "invalid length 0, expected struct CreateTrackInput with 21 elements"},
      {"long array", create_array_of(22), "invalid length 22, expected fewer elements in array"},
      {"bad element before the length check", Json::array({"p", 5}), "invalid type: integer `5`, expected a string"},
  };
  // The decoded record is dropped; only the text counts. The description tells apart rows whose
  // expected texts are alike.
  for (const Case& c : cases) {
    EXPECT_EQ(decode_error(decode_create_track_input, c.input), c.expected) << c.description;
  }
}

TEST(TrackInputs, CreateInputReadsEveryFieldByNameOrPosition) {
  // Holds the same 21 values as the array below, so one set of checks serves both. The extra key
  // with a nested value must be skipped whole, and the empty title shows that a required field has
  // to be present, not filled.
  const Json object = {{"project_id", "p"}, {"title", ""}, {"master_file_path", "/m.wav"}, {"track_number", 1},
                       {"disc_number", -5}, {"primary_artist_id", "a"}, {"featuring_artists", "f"},
                       {"isrc", "i1"}, {"iswc", "i2"}, {"album", "al"}, {"genre", "g"}, {"year", 2024},
                       {"composer", "c"}, {"lyricist", "l"}, {"publisher", "pu"}, {"label", "la"},
                       {"copyright", "co"}, {"bpm", 120}, {"key", "k"}, {"explicit", false}, {"notes", "n"},
                       {"unknown", {{"nested", Json::array()}}}};
  // Here the position alone names the field: project_id is at 0, master_file_path at 2, year at 11
  // and notes at 20. A field added in the middle of the record would shift the ones after it.
  const Json array = {"p", "", "/m.wav", 1, -5, "a", "f", "i1", "i2", "al", "g", 2024, "c", "l", "pu", "la", "co",
                      120, "k", false, "n"};
  for (const Json& value : {object, array}) {
    const auto input = decode_create_track_input(value);
    EXPECT_EQ(input.project_id, "p");
    EXPECT_EQ(input.title, "");
    EXPECT_EQ(input.master_file_path, "/m.wav");
    EXPECT_EQ(input.track_number, 1);
    // Negative numbers pass: the decoder checks the 32-bit range, not whether the value makes
    // sense for the field.
    EXPECT_EQ(input.disc_number, -5);
    EXPECT_EQ(input.primary_artist_id, "a");
    EXPECT_EQ(input.featuring_artists, "f");
    EXPECT_EQ(input.isrc, "i1");
    EXPECT_EQ(input.iswc, "i2");
    EXPECT_EQ(input.album, "al");
    EXPECT_EQ(input.genre, "g");
    EXPECT_EQ(input.year, 2024);
    EXPECT_EQ(input.composer, "c");
    EXPECT_EQ(input.lyricist, "l");
    EXPECT_EQ(input.publisher, "pu");
    EXPECT_EQ(input.label, "la");
    EXPECT_EQ(input.copyright, "co");
    // The integer 120 is accepted for a real field and becomes 120.0. The reverse is refused:
    // 2024.0 is no integer although its fraction is zero.
    EXPECT_EQ(input.bpm, 120.0);
    EXPECT_EQ(input.key, "k");
    // A given false must arrive as a value; an empty optional would not compare equal to it.
    EXPECT_EQ(input.is_explicit, false);
    EXPECT_EQ(input.notes, "n");
  }
  // Only the two required keys: the other 19 fields have no value.
  const auto minimal = decode_create_track_input({{"project_id", "p"}, {"title", "t"}, {"genre", nullptr}});
  // Each of these is true as soon as it holds a value, even 0 or false, so the chain fails if one
  // of the six was filled. The null genre counts as not given, whereas a null for the required
  // title is an error.
  EXPECT_FALSE(minimal.master_file_path || minimal.track_number || minimal.genre || minimal.bpm ||
               minimal.is_explicit || minimal.notes);
  EXPECT_EQ(decode_create_track_input({{"project_id", "p"}, {"title", "t"}, {"bpm", 120.5}}).bpm, 120.5);
}

TEST(TrackInputs, UpdateInputNeedsOnlyTheIdAndPassesOverProjectId) {
  // Four spellings that must decode to the same record, with an id and nothing to change. The
  // title may be null here, unlike in a create, and the project id leaves no trace in the result.
  const Json same_records[] = {
      {{"id", "x"}},
      {{"id", "x"}, {"explicit", nullptr}},
      {{"id", "x"}, {"master_file_path", nullptr}, {"title", nullptr}},
      {{"id", "x"}, {"project_id", "moved"}},
  };
  for (const Json& value : same_records) {
    const auto input = decode_update_track_input(value);
    EXPECT_EQ(input.id, "x") << value.dump();
    EXPECT_FALSE(input.title || input.master_file_path || input.is_explicit) << value.dump();
  }
  // false is a value to write, unlike the null above, which leaves the flag alone.
  EXPECT_EQ(decode_update_track_input({{"id", "x"}, {"explicit", false}}).is_explicit, false);

  EXPECT_EQ(decode_error(decode_update_track_input, Json::object()), "missing field `id`");
  // The keys that satisfy a create do not satisfy an update, and the project id does not stand in
  // for the track's id.
  EXPECT_EQ(decode_error(decode_update_track_input, {{"project_id", "p"}, {"title", "t"}}), "missing field `id`");
  // The array form is held to its full length although just the id is required: an object may
  // leave keys out, an array has to fill their places with nulls.
  EXPECT_EQ(decode_error(decode_update_track_input, Json::array({"x"})),
            "invalid length 1, expected struct UpdateTrackInput with 21 elements");
  EXPECT_EQ(decode_error(decode_update_track_input, Json::array()),
            "invalid length 0, expected struct UpdateTrackInput with 21 elements");
  EXPECT_EQ(decode_error(decode_update_track_input, 1.5),
            "invalid type: floating point `1.5`, expected struct UpdateTrackInput");
}

TEST(TrackInputs, UpdateInputTellsAnEmptiedNumberFromOneLeftAlone) {
  // Mixes the three states of a number field in one record: emptied, left alone and given a value.
  // Losing the difference between the first two would either wipe columns nobody touched or make
  // clearing impossible.
  const auto input = decode_update_track_input(
      {{"id", "x"}, {"track_number", ""}, {"disc_number", nullptr}, {"year", 2024}, {"bpm", ""}});
  // std::in_place without a value builds one that is present but empty. That is not equal to
  // std::nullopt, which stands for a field that was not given.
  const tracks::ClearableNumber<std::int32_t> clear_integer(std::in_place);
  EXPECT_EQ(input.track_number, clear_integer);  // given, empty: clear it
  EXPECT_EQ(input.disc_number, std::nullopt);    // null: leave it
  EXPECT_EQ(input.year, tracks::ClearableNumber<std::int32_t>(2024));
  EXPECT_EQ(input.bpm, tracks::ClearableNumber<double>(std::in_place));
  // A missing key decodes just like a null.
  EXPECT_EQ(decode_update_track_input({{"id", "x"}}).year, std::nullopt);

  // Only the empty text clears: any other text is still the wrong type.
  struct Case {
    Json input;
    const char* expected;
  };
  // Nothing is trimmed or converted on the way: a blank is not empty, "0" is not the number 0, and
  // an empty array is not empty text. The message names the field's number type, i32 or f64,
  // without mentioning that empty text is accepted.
  const Case cases[] = {
      {{{"id", "x"}, {"year", " "}}, "invalid type: string \" \", expected i32"},
      {{{"id", "x"}, {"disc_number", "0"}}, "invalid type: string \"0\", expected i32"},
      {{{"id", "x"}, {"bpm", "none"}}, "invalid type: string \"none\", expected f64"},
      {{{"id", "x"}, {"track_number", Json::array()}}, "invalid type: sequence, expected i32"},
  };
  // This table has no descriptions, so the input itself is printed to identify the row.
  for (const Case& c : cases) EXPECT_EQ(decode_error(decode_update_track_input, c.input), c.expected) << c.input.dump();
}

TEST(TrackInputs, ReorderItemsAreAllOrNothing) {
  struct Case {
    const char* description;
    Json items;
    const char* expected;
  };
  // The three fields of an item are required, so a null track number is an error here although a
  // create accepts one. One bad element refuses the whole list: in the third row the first item is
  // complete and still nothing is decoded.
  const Case cases[] = {
      {"missing track number", Json::array({{{"id", "a"}, {"order_index", 0}}}), "missing field `track_number`"},
      {"null track number", Json::array({{{"id", "a"}, {"order_index", 0}, {"track_number", nullptr}}}),
       "invalid type: null, expected i32"},
      {"second element lacks its order index",
       Json::array({{{"id", "a"}, {"order_index", 0}, {"track_number", 1}}, {{"id", "b"}, {"track_number", 2}}}),
       "missing field `order_index`"},
      {"items as an object", Json::object(), "invalid type: map, expected a sequence"},
      {"items as null", nullptr, "invalid type: null, expected a sequence"},
      {"element that is a string", Json::array({"a"}), "invalid type: string \"a\", expected struct ReorderItem"},
      {"short array element", Json::array({Json::array({"a", 0})}),
       "invalid length 2, expected struct ReorderItem with 3 elements"},
      {"long array element", Json::array({Json::array({"a", 0, 1, 2})}),
       "invalid length 4, expected fewer elements in array"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode_error(decode_reorder_items, c.items), c.expected) << c.description;
  }
  // One list may mix both forms. The array element is read by position as id, order index and
  // track number; the object lists its keys in another order to show that names decide.
  const auto items = decode_reorder_items(Json::array({Json::array({"a", 0, 1}), {{"track_number", 3}, {"order_index", 2}, {"id", "b"}}}));
  // An assertion that stops the test, because the lines below index into the list.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].id, "a");
  EXPECT_EQ(items[0].order_index, 0);
  EXPECT_EQ(items[0].track_number, 1);
  EXPECT_EQ(items[1].id, "b");
  EXPECT_EQ(items[1].order_index, 2);
  EXPECT_EQ(items[1].track_number, 3);
  // An empty list is valid and gives no items, so a reorder of nothing gets past decoding.
  EXPECT_TRUE(decode_reorder_items(Json::array()).empty());
}

// Runs the same decoding through the dispatcher, which needs the fixture's library; the tests
// above call the decoders directly.
class TrackInputsThroughDispatch : public testing::TrackLibraryTest {};

TEST_F(TrackInputsThroughDispatch, DecodingFailuresNameTheArgumentAndCommandAndWriteNothing) {
  const std::string project = add_project("Inputs");
  // This track is the witness: the failing calls below try to change its title, order index and
  // track number.
  const Json created = ok("create_track", {{"input", {{"project_id", project}, {"title", "kept"}}}});
  const std::string id = created["id"];
  struct Case {
    const char* command;
    Json args;
    const char* expected;
  };
  // The dispatcher puts the argument and the command in front of the decoder's own text. An absent
  // "input" gets a text of its own, while a null one reaches the decoder and is a type error. The
  // failing update carries a good title beside the bad year 1.5, and the failing reorder has a
  // complete first item, so a partial write would show.
  const Case cases[] = {
      {"create_track", {{"input", {{"project_id", project}}}},
       "invalid args `input` for command `create_track`: missing field `title`"},
      {"create_track", Json::object(),
       "invalid args `input` for command `create_track`: command create_track missing required key input"},
      {"update_track", {{"input", nullptr}},
       "invalid args `input` for command `update_track`: invalid type: null, expected struct UpdateTrackInput"},
      {"update_track", {{"input", {{"id", id}, {"title", "changed"}, {"year", 1.5}}}},
       "invalid args `input` for command `update_track`: invalid type: floating point `1.5`, expected i32"},
      {"reorder_tracks",
       {{"items", Json::array({{{"id", id}, {"order_index", 5}, {"track_number", 1}}, {{"id", id}}})}},
       "invalid args `items` for command `reorder_tracks`: missing field `order_index`"},
  };
  for (const Case& c : cases) EXPECT_EQ(error(c.command, c.args), c.expected) << c.command;

  // Only the first create ran; the valid first reorder item was not applied either.
  const Json tracks = ok("get_tracks", {{"projectId", project}});
  // Checked first because tracks[0] is read below. A title of "changed", an order index of 5 or a
  // track number of 1 would each betray a call that wrote before decoding was finished.
  ASSERT_EQ(tracks.size(), 1u);
  EXPECT_EQ(tracks[0]["title"], "kept");
  EXPECT_EQ(tracks[0]["order_index"], 0);
  EXPECT_EQ(tracks[0]["track_number"], nullptr);
}

}  // namespace
}  // namespace nubo
