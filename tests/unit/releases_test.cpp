// Releases through the dispatcher on a real library file: records and their
// order, the format decoder's texts, partial updates, and list writes that
// either land whole or leave the old state.

#include <gtest/gtest.h>

#include "commands/releases/releases.hpp"
#include "support/command_caller.hpp"
#include "support/library.hpp"

namespace nubo {
namespace {

using releases::decode_release_format_input;
using releases::ReleaseFormatInput;

// The releases module adds its commands to a default-built registry, so a test that calls a
// command by name also proves it was registered. The fixture keeps the result and shares it
// between its own dispatcher and the one with no database in the last fixture test.
CommandRegistry releases_registry() {
  CommandRegistry registry;
  releases::register_releases_commands(registry);
  return registry;
}

// GoogleTest builds a new fixture object for each test, so the members below are made again each
// time and SetUp seeds them before the test body runs.
class ReleasesTest : public ::testing::Test {
 protected:
  // One project with three tracks and no release. Ids such as "nobody", "gone" and "missing" are
  // left out here, and the tests use them where an id must match nothing.
  void SetUp() override {
    library_.add_project("p1", "/library/projects/p1");
    library_.add_track("t1", "p1", "One");
    library_.add_track("t2", "p1", "Two");
    library_.add_track("t3", "p1", "Three");
  }

  // Uses EXPECT because the fatal ASSERT macros cannot be used in a function that returns a value.
  // On a failed reply the body is error text rather than a result, so a null Json is returned
  // instead of parsing it.
  Json ok(const std::string& name, const Json& args) {
    const Reply reply = testing::call_command(dispatcher_, name, args);
    EXPECT_TRUE(reply.ok) << name << ": " << reply.body;
    return reply.ok ? Json::parse(reply.body) : Json();
  }

  // The counterpart of ok(): it returns the raw body, because error replies are compared as plain
  // text. After an unexpected success it returns the result text, so the caller's comparison fails
  // as well and shows what came back.
  std::string error(const std::string& name, const Json& args) {
    const Reply reply = testing::call_command(dispatcher_, name, args);
    EXPECT_FALSE(reply.ok) << name << " succeeded: " << reply.body;
    return reply.body;
  }

  // Leaves out versionLabel and notes, which shows that create_release accepts a request without
  // them. Returns the release record, from which callers take the id.
  Json create(const std::string& name, const Json& track_ids, const Json& formats = Json::array()) {
    return ok("create_release",
              {{"projectId", "p1"}, {"name", name}, {"trackIds", track_ids}, {"formats", formats}});
  }

  Json detail(const std::string& id) { return ok("get_release_detail", {{"releaseId", id}}); }

  std::vector<std::string> detail_track_ids(const std::string& id) {
    std::vector<std::string> ids;
    // The reply needs a name of its own: looping over detail(id)["tracks"] directly would leave a
    // reference into a temporary that is destroyed before the first pass. The ids keep the reply's
    // order, so comparing them also checks the track order.
    const Json read = detail(id);
    for (const auto& track : read["tracks"]) ids.push_back(track["track_id"]);
    return ids;
  }

  testing::Library library_;
  CommandRegistry registry_ = releases_registry();
  testing::RecordingApp app_;
  TaskPool pool_{1};
  // Built from the four members above, so it must stay declared after them: members are
  // initialized in declaration order and destroyed in reverse.
  Dispatcher dispatcher_{registry_, library_.state(), app_, pool_};
};

TEST_F(ReleasesTest, CreatedReleaseReadsBackWithItsTracksAndFormats) {
  const Json formats = Json::parse(R"([
    {"format": "wav", "normalize": true, "bit_depth": 24, "sample_rate": 48000, "lufs_target": -14},
    {"format": "mp3", "normalize": false, "bitrate": 320}
  ])");
  // Covers two kinds of "nothing": an empty label and a null note. The track ids go in as t3, t1,
  // so the stored order can be told apart from id order and from the order the tracks were added.
  const Json release = ok("create_release", {{"projectId", "p1"},
                                             {"name", "Live Set"},
                                             {"versionLabel", ""},
                                             {"notes", nullptr},
                                             {"trackIds", {"t3", "t1"}},
                                             {"formats", formats}});
  const std::string id = release["id"];
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ(release["project_id"], "p1");
  EXPECT_EQ(release["version_label"], "");  // given empty text is stored as empty text
  EXPECT_TRUE(release["notes"].is_null());
  EXPECT_EQ(release["starred"], false);
  // A new release starts with both times equal, which lets the update tests detect a later change.
  EXPECT_EQ(release["created_date"], release["modified_date"]);

  const Json read = detail(id);
  // Compares the whole record, so the reply to create_release must already show what a later read
  // returns.
  EXPECT_EQ(read["release"], release);
  ASSERT_EQ(read["tracks"].size(), 2u);
  EXPECT_EQ(read["tracks"][0]["track_id"], "t3");
  EXPECT_EQ(read["tracks"][0]["track_title"], "Three");
  // Positions count from zero in request order: t3 gets 0 and t1 gets 1. This is separate from
  // track_number, which is null for the seeded tracks.
  EXPECT_EQ(read["tracks"][0]["track_order"], 0);
  EXPECT_TRUE(read["tracks"][0]["track_number"].is_null());
  EXPECT_EQ(read["tracks"][1]["track_id"], "t1");
  EXPECT_EQ(read["tracks"][1]["track_order"], 1);

  ASSERT_EQ(read["formats"].size(), 2u);
  // A copy, since read is const and the two ids must be erased. They are new for each run, and
  // without them the rest can be compared as fixed text.
  Json wav = read["formats"][0];
  EXPECT_EQ(wav["release_id"], id);
  wav.erase("id");
  wav.erase("release_id");
  // The stored target comes back as a real.
  EXPECT_EQ(wav.dump(),
            R"({"format":"wav","bitrate":null,"bit_depth":24,"sample_rate":48000,"normalize":true,"lufs_target":-14.0})");
  EXPECT_EQ(read["formats"][1]["bitrate"], 320);
  EXPECT_TRUE(read["formats"][1]["lufs_target"].is_null());
}

TEST_F(ReleasesTest, ListShowsStarredFirstThenOldestFirst) {
  const std::string a = create("A", Json::array())["id"];
  const std::string b = create("B", Json::array())["id"];
  const std::string c = create("C", Json::array())["id"];
  // Starring A and C makes the starred group A then C by age. B is older than C but unstarred, so
  // it drops to the end.
  ok("toggle_release_starred", {{"id", a}, {"starred", true}});
  ok("toggle_release_starred", {{"id", c}, {"starred", true}});
  std::vector<std::string> names;
  // Here the reply itself is the loop's range, so its lifetime is extended over the loop and no
  // named copy is needed.
  for (const auto& release : ok("get_releases", {{"projectId", "p1"}})) names.push_back(release["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "C", "B"}));
  // An unknown project is not an error; it just has no releases.
  EXPECT_EQ(ok("get_releases", {{"projectId", "nobody"}}), Json::array());
  (void)b;
}

TEST_F(ReleasesTest, UpdateWritesOnlyTheGivenFields) {
  // Both optional texts start out filled, so that clearing them later is visible.
  const Json release = ok("create_release", {{"projectId", "p1"},
                                             {"name", "Old"},
                                             {"versionLabel", "v1"},
                                             {"notes", "n"},
                                             {"trackIds", Json::array()},
                                             {"formats", Json::array()}});
  const std::string id = release["id"];

  // Nothing given: nothing written, not even the modification time.
  EXPECT_TRUE(ok("update_release", {{"id", id}, {"name", nullptr}}).is_null());
  // Equality of the whole record includes modified_date, and it shows that a null name counts as
  // not given.
  EXPECT_EQ(detail(id)["release"], release);

  // Empty label and notes clear their columns; an empty name is kept as text.
  ok("update_release", {{"id", id}, {"name", ""}, {"versionLabel", ""}, {"notes", ""}});
  const Json updated = detail(id)["release"];
  EXPECT_EQ(updated["name"], "");
  // Unlike create_release, which stores an empty label as empty text, an update turns it into
  // null.
  EXPECT_TRUE(updated["version_label"].is_null());
  EXPECT_TRUE(updated["notes"].is_null());
  // The times are compared as text, so the stored form must sort in time order and be fine enough
  // that two calls in quick succession get different values.
  EXPECT_GT(updated["modified_date"].get<std::string>(), release["modified_date"].get<std::string>());

  // Starring sets the value given (false stays false) and still touches the time.
  ok("toggle_release_starred", {{"id", id}, {"starred", false}});
  const Json unstarred = detail(id)["release"];
  EXPECT_EQ(unstarred["starred"], false);
  EXPECT_GT(unstarred["modified_date"].get<std::string>(), updated["modified_date"].get<std::string>());

  // Ids that name nothing are no error.
  EXPECT_TRUE(ok("update_release", {{"id", "missing"}, {"name", "x"}}).is_null());
  EXPECT_TRUE(ok("toggle_release_starred", {{"id", "missing"}, {"starred", true}}).is_null());
  EXPECT_TRUE(ok("delete_release", {{"id", "missing"}}).is_null());
}

TEST_F(ReleasesTest, ReplacingTracksAndFormatsKeepsTheReleaseRowAsItWas) {
  const Json release = create("R", {"t1", "t2"}, Json::parse(R"([{"format": "flac", "normalize": false}])"));
  const std::string id = release["id"];
  // The row that links t1, which is first in the list for now. After the swap t1 is at index 1, so
  // the check below compares two rows for the same track.
  const std::string old_row_id = detail(id)["tracks"][0]["id"];

  ok("set_release_tracks", {{"releaseId", id}, {"trackIds", {"t2", "t1"}}});
  EXPECT_EQ(detail_track_ids(id), (std::vector<std::string>{"t2", "t1"}));
  EXPECT_NE(detail(id)["tracks"][1]["id"], old_row_id);  // rows are never reused

  // The format is given here as an array, read by position: format, bitrate, bit_depth,
  // sample_rate, normalize, lufs_target. This one is aac at 256 with normalize false and the rest
  // absent.
  ok("set_release_formats", {{"releaseId", id}, {"formats", Json::parse(R"([["aac", 256, null, null, false, null]])")}});
  ASSERT_EQ(detail(id)["formats"].size(), 1u);
  EXPECT_EQ(detail(id)["formats"][0]["format"], "aac");
  // Also covers modified_date: replacing the lists does not touch the release's time, while
  // update_release and toggle_release_starred do.
  EXPECT_EQ(detail(id)["release"], release);

  // An empty list is a valid value and removes every link.
  ok("set_release_tracks", {{"releaseId", id}, {"trackIds", Json::array()}});
  EXPECT_EQ(detail(id)["tracks"], Json::array());
}

TEST_F(ReleasesTest, DeletingATrackLeavesAGapAndDeletingTheReleaseTakesItsRows) {
  const std::string id = create("R", {"t1", "t2", "t3"}, Json::parse(R"([{"format": "mp3", "normalize": false}])"))["id"];
  // Deletes the track with plain SQL; the foreign key removes its link row. The remaining links
  // are not renumbered, so the positions read 0 and 2.
  library_.exec("DELETE FROM tracks WHERE id = 't2'");
  std::vector<int> orders;
  const Json read = detail(id);
  for (const auto& track : read["tracks"]) orders.push_back(track["track_order"]);
  EXPECT_EQ(orders, (std::vector<int>{0, 2}));

  ok("delete_release", {{"id", id}});
  // Counting whole tables is enough, as this test makes just one release.
  EXPECT_EQ(library_.scalar("SELECT COUNT(*) FROM release_tracks"), "0");
  EXPECT_EQ(library_.scalar("SELECT COUNT(*) FROM release_formats"), "0");
  EXPECT_EQ(error("get_release_detail", {{"releaseId", id}}), "Query returned no rows");
}

// A failing statement inside a list write must not leave half the list behind.
TEST_F(ReleasesTest, FailedListWritesLeaveTheOldStateWhole) {
  // The state that each failure below must leave untouched: one release, two links and one flac
  // format.
  const std::string id = create("R", {"t1", "t2"}, Json::parse(R"([{"format": "flac", "normalize": false}])"))["id"];

  // The first t1 link is valid and the second breaks the unique pair of release and track, so work
  // already done for "Dup" has to be undone.
  EXPECT_EQ(error("create_release", {{"projectId", "p1"}, {"name", "Dup"}, {"trackIds", {"t1", "t1"}},
                                      {"formats", Json::array()}}),
            "UNIQUE constraint failed: release_tracks.release_id, release_tracks.track_id");
  // Both lists are empty, so the key that fails is the release's own link to its project.
  EXPECT_EQ(error("create_release", {{"projectId", "nobody"}, {"name", "X"}, {"trackIds", Json::array()},
                                      {"formats", Json::array()}}),
            "FOREIGN KEY constraint failed");
  EXPECT_EQ(ok("get_releases", {{"projectId", "p1"}}).size(), 1u);
  EXPECT_EQ(library_.scalar("SELECT COUNT(*) FROM release_tracks"), "2");

  // t3 exists and "gone" does not, so the list fails partway. A write that kept its partial work
  // would show t3 or an empty list instead of t1, t2.
  EXPECT_EQ(error("set_release_tracks", {{"releaseId", id}, {"trackIds", {"t3", "gone"}}}),
            "FOREIGN KEY constraint failed");
  EXPECT_EQ(detail_track_ids(id), (std::vector<std::string>{"t1", "t2"}));

  // No stored format value is refused by the schema, so a test trigger refuses one.
  library_.exec("CREATE TRIGGER refuse_format BEFORE INSERT ON release_formats WHEN NEW.format = 'boom' "
                "BEGIN SELECT RAISE(ABORT, 'format refused'); END");
  // The trigger lets mp3 through and aborts on "boom", so the failure comes after a good row.
  EXPECT_EQ(error("set_release_formats",
                  {{"releaseId", id}, {"formats", Json::parse(R"([{"format": "mp3", "normalize": false},
                                                                  {"format": "boom", "normalize": false}])")}}),
            "format refused");
  ASSERT_EQ(detail(id)["formats"].size(), 1u);
  EXPECT_EQ(detail(id)["formats"][0]["format"], "flac");

  // A refused format must take the new release with it: the count stays at 1, which is R.
  EXPECT_EQ(error("create_release", {{"projectId", "p1"}, {"name", "Late"}, {"trackIds", {"t3"}},
                                      {"formats", Json::parse(R"([{"format": "boom", "normalize": false}])")}}),
            "format refused");
  EXPECT_EQ(ok("get_releases", {{"projectId", "p1"}}).size(), 1u);

  // An empty list for a release that does not exist writes nothing and succeeds.
  EXPECT_TRUE(ok("set_release_tracks", {{"releaseId", "missing"}, {"trackIds", Json::array()}}).is_null());
}

TEST_F(ReleasesTest, StoredValuesThatDoNotFitTheRecordFailTheRead) {
  const std::string id = create("R", {"t1"}, Json::parse(R"([{"format": "flac", "normalize": false}])"))["id"];
  library_.exec("UPDATE release_formats SET lufs_target = 3");
  EXPECT_EQ(detail(id)["formats"][0]["lufs_target"].dump(), "3.0");  // an integer reads as a real

  // SQLite keeps text that is not a number as text even in an INTEGER column, so the bad type gets
  // stored and is noticed only when the record is read.
  library_.exec("UPDATE release_tracks SET track_order = 'first'");
  EXPECT_EQ(error("get_release_detail", {{"releaseId", id}}), "Invalid column type Text at index: 3, name: track_order");
  // Repairs the first fault, so that the next read can reach the formats and report theirs.
  library_.exec("UPDATE release_tracks SET track_order = 0");
  // This is 2^32, which SQLite stores without loss as a 64-bit integer. Cut down to 32 bits it
  // would silently become 0, so the read has to check the range and fail.
  library_.exec("UPDATE release_formats SET bitrate = 4294967296");
  EXPECT_EQ(error("get_release_detail", {{"releaseId", id}}), "Integer 4294967296 out of range at index 3");
}

TEST_F(ReleasesTest, NoDatabaseAndBadArgumentsTouchNothing) {
  // The message names the argument and the command, then ends with the format decoder's own text.
  EXPECT_EQ(error("create_release", {{"projectId", "p1"}, {"name", "X"}, {"trackIds", Json::array()},
                                      {"formats", Json::array({{{"format", "mp3"}}})}}),
            "invalid args `formats` for command `create_release`: missing field `normalize`");
  EXPECT_EQ(error("create_release", {{"projectId", "p1"}, {"name", "X"}, {"trackIds", Json::array()},
                                      {"formats", Json::object()}}),
            "invalid args `formats` for command `create_release`: invalid type: map, expected a sequence");
  // Neither refused call left a release behind.
  EXPECT_EQ(ok("get_releases", {{"projectId", "p1"}}), Json::array());

  // A state in which no library was opened. The call below uses call_command directly, because
  // ok() and error() are tied to dispatcher_.
  AppState empty;
  Dispatcher no_database{registry_, empty, app_, pool_};
  const Reply reply = testing::call_command(no_database, "get_releases", {{"projectId", "p1"}});
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.body, "Database not initialized");
}

TEST(ReleaseFormatInput, DecodesBothFormsWithoutConvertingTypes) {
  struct Case {
    const char* description;
    const char* json;
    // Values stand in the order format, bitrate, bit_depth, sample_rate, normalize, lufs_target,
    // and {} is an absent optional.
    ReleaseFormatInput expected;
  };
  // A whole number is accepted for the target, so -14 becomes -14.0. The key bitDepth is ignored
  // rather than matched to bit_depth, which stays absent. -2147483648 is -2^31, the lowest value a
  // 32-bit integer holds.
  const Case cases[] = {
      {"only the required fields", R"({"format": "mp3", "normalize": false})", {"mp3", {}, {}, {}, false, {}}},
      {"every field", R"({"format": "wav", "normalize": true, "bit_depth": 24, "sample_rate": 48000, "lufs_target": -14})",
       {"wav", {}, 24, 48000, true, -14.0}},
      {"nulls are absent", R"({"format": "ogg", "bitrate": null, "normalize": true, "lufs_target": null})",
       {"ogg", {}, {}, {}, true, {}}},
      {"camelCase and unknown keys are ignored", R"({"format": "flac", "normalize": false, "bitDepth": 16, "x": [1, {}]})",
       {"flac", {}, {}, {}, false, {}}},
      {"smallest i32", R"({"format": "", "normalize": false, "bitrate": -2147483648})",
       {"", -2147483648, {}, {}, false, {}}},
      {"fractional target", R"({"format": "aac", "normalize": true, "lufs_target": -14.5})",
       {"aac", {}, {}, {}, true, -14.5}},
      {"six-element array", R"(["flac", null, 24, 48000, false, null])", {"flac", {}, 24, 48000, false, {}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode_release_format_input(Json::parse(c.json)), c.expected) << c.description;
  }
}

TEST(ReleaseFormatInput, ReportsTheFirstFaultInKeyOrder) {
  struct Case {
    const char* description;
    const char* json;
    const char* expected;
  };
  // Object keys are visited in sorted order, and '_' sorts before 'r', so bit_depth is reported
  // ahead of bitrate whatever order the text has. Missing fields are reported only once the given
  // values have passed: {"bitrate": "a"} fails on its type, not on the absent format. Arrays are
  // checked by position, so the bad second element of ["flac", "x"] is reported before the short
  // length.
  const Case cases[] = {
      {"no format", R"({"normalize": true})", "missing field `format`"},
      {"no normalize", R"({"format": "mp3"})", "missing field `normalize`"},
      {"empty object", R"({})", "missing field `format`"},
      {"key in another case", R"({"Format": "mp3", "normalize": true})", "missing field `format`"},
      {"null normalize", R"({"format": "mp3", "normalize": null})", "invalid type: null, expected a boolean"},
      {"null format", R"({"format": null, "normalize": true})", "invalid type: null, expected a string"},
      {"whole real for integer", R"({"format": "mp3", "normalize": true, "bitrate": 320.0})",
       "invalid type: floating point `320.0`, expected i32"},
      {"integer out of range", R"({"format": "mp3", "normalize": true, "bitrate": 2147483648})",
       "invalid value: integer `2147483648`, expected i32"},
      {"text for a real", R"({"format": "mp3", "normalize": true, "lufs_target": "-14"})",
       "invalid type: string \"-14\", expected f64"},
      {"bit_depth sorts before bitrate", R"({"bitrate": "a", "bit_depth": "b", "format": "mp3", "normalize": true})",
       "invalid type: string \"b\", expected i32"},
      {"a bad value before a missing field", R"({"bitrate": "a"})", "invalid type: string \"a\", expected i32"},
      {"short array", R"(["flac", null, 24])", "invalid length 3, expected struct ReleaseFormatInput with 6 elements"},
      {"bad element before the end of a short array", R"(["flac", "x"])", "invalid type: string \"x\", expected i32"},
      {"long array", R"(["flac", null, 24, 48000, false, null, 1])", "invalid length 7, expected fewer elements in array"},
      {"string", R"("flac")", "invalid type: string \"flac\", expected struct ReleaseFormatInput"},
      {"number", R"(5)", "invalid type: integer `5`, expected struct ReleaseFormatInput"},
      {"boolean", R"(true)", "invalid type: boolean `true`, expected struct ReleaseFormatInput"},
      {"null", R"(null)", "invalid type: null, expected struct ReleaseFormatInput"},
  };
  for (const auto& c : cases) {
    try {
      decode_release_format_input(Json::parse(c.json));
      // Reached only when nothing was thrown. The failure is not fatal, so the remaining cases
      // still run.
      ADD_FAILURE() << c.description << ": decoded";
    } catch (const JsonReadError& error) {
      // Compares the full text, since callers see it inside the "invalid args" reply.
      EXPECT_EQ(std::string(error.what()), c.expected) << c.description;
    }
  }
}

}  // namespace
}  // namespace nubo
