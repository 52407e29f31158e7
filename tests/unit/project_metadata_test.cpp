// Project metadata defaults: read, whole-set write and clearing, the argument
// decoding with its texts, and the strict column reads.

#include <gtest/gtest.h>

#include "commands/project_metadata/project_metadata.hpp"
#include "support/tracks_fixture.hpp"

namespace nubo {
namespace {

// Drives set_project_metadata and get_project_metadata by command name with JSON arguments, and
// looks behind them at the project_metadata table with direct SQL. set() hands back the whole
// Reply so that refusals can be examined, while get() gives just the decoded answer. A project
// without a row and a project whose row holds NULLs both read as kAllNull, so a test that must
// tell them apart counts rows as well. SQL run by hand also makes states the commands do not
// write, such as an old date or a value of the wrong type.
const Json kAllNull = Json::parse(
    R"({"album":null,"year":null,"genre":null,"composer":null,"publisher":null,"label":null,"copyright":null})");

class ProjectMetadataCommands : public testing::TrackLibraryTest {
 protected:
  Json get(const std::string& project) { return ok("get_project_metadata", {{"projectId", project}}); }
  Reply set(const std::string& project, const Json& metadata) {
    return call("set_project_metadata", {{"projectId", project}, {"metadata", metadata}});
  }
};

// Comparing the dumped text makes the order of the keys part of the check, not just their values.
TEST_F(ProjectMetadataCommands, RoundTripInFieldOrder) {
  const std::string project = add_project("Meta");
  EXPECT_EQ(get(project).dump(), kAllNull.dump());
  // An unknown project id is not an error for the read; it answers like a project that has no row
  // yet.
  EXPECT_EQ(get("no-such-project").dump(), kAllNull.dump());

  // The keys go in backwards, so the field order of the later read cannot come from the argument.
  // The empty genre must come back as "" and not null, and "title", which is no metadata field, is
  // dropped without an error.
  const Reply reply = set(project, {{"copyright", "C"}, {"label", "L"}, {"publisher", "P"}, {"composer", "Co"},
                                    {"genre", ""}, {"year", 2024}, {"album", "A"}, {"title", "ignored"}});
  ASSERT_TRUE(reply.ok) << reply.body;
  EXPECT_EQ(reply.body, "null");
  const Reply read = call("get_project_metadata", {{"projectId", project}});
  EXPECT_EQ(read.body,
            R"({"album":"A","year":2024,"genre":"","composer":"Co","publisher":"P","label":"L","copyright":"C"})");
}

TEST_F(ProjectMetadataCommands, EveryWriteReplacesTheWholeSet) {
  const std::string project = add_project("Clear");
  ASSERT_TRUE(set(project, {{"genre", "Jazz"}, {"year", 1999}, {"label", "Blue"}}).ok);
  // Back-dating the row means a fresh stamp from the next write is sure to differ, however quickly
  // it follows.
  sql("UPDATE project_metadata SET modified_date = '2000-01-01T00:00:00+00:00'");

  // Keys are matched by case: "Genre" is skipped as unknown, so the stored Jazz becomes null
  // instead of "skipped". A null label clears the field just as leaving it out clears the year.
  ASSERT_TRUE(set(project, {{"album", "Only"}, {"Genre", "skipped"}, {"label", nullptr}}).ok);
  Json expected = kAllNull;
  expected["album"] = "Only";
  EXPECT_EQ(get(project), expected);
  // Still one row after two writes: the second replaced the first instead of adding to it.
  EXPECT_EQ(sql_count("SELECT COUNT(*) FROM project_metadata"), 1);
  EXPECT_NE(scalar("SELECT modified_date FROM project_metadata"), "2000-01-01T00:00:00+00:00");

  // An empty object still writes a row, of NULLs, that reads like no row.
  ASSERT_TRUE(set(project, Json::object()).ok);
  EXPECT_EQ(get(project), kAllNull);
  // get() cannot show that the row exists, so the count does, with modified_date as proof of a
  // real write.
  EXPECT_EQ(sql_count("SELECT COUNT(*) FROM project_metadata WHERE album IS NULL AND modified_date IS NOT NULL"), 1);

  // The array form: seven values in field order.
  ASSERT_TRUE(set(project, Json::array({"Arr", 7, nullptr, nullptr, nullptr, nullptr, "c"})).ok);
  expected = kAllNull;
  expected["album"] = "Arr";
  expected["year"] = 7;
  expected["copyright"] = "c";
  EXPECT_EQ(get(project), expected);
}

TEST_F(ProjectMetadataCommands, UnknownProjectIsRefusedAndDeletedProjectTakesItsRow) {
  EXPECT_EQ(set("ghost", {{"album", "x"}}).body, "FOREIGN KEY constraint failed");
  const std::string project = add_project("Cascade");
  ASSERT_TRUE(set(project, {{"album", "x"}}).ok);
  sql("DELETE FROM projects WHERE id = '" + project + "'");
  // The project was deleted with plain SQL, so it is the schema and not a command that takes the
  // metadata row along.
  EXPECT_EQ(sql_count("SELECT COUNT(*) FROM project_metadata"), 0);
  EXPECT_EQ(get(project), kAllNull);
}

TEST_F(ProjectMetadataCommands, BadArgumentsNameTheArgumentAndWriteNothing) {
  const std::string project = add_project("Args");
  struct Case {
    const char* description;
    Json args;
    const char* expected;
  };
  const std::string prefix = "invalid args `metadata` for command `set_project_metadata`: ";
  // The limits are tested just past their edge: 2147483648 is one more than the largest 32-bit
  // signed integer, and arrays of six and eight stand on either side of the seven fields. Too
  // short and too long have different texts.
  const Case cases[] = {
      {"year as digits in a string", {{"metadata", {{"year", "2024"}}}}, "invalid type: string \"2024\", expected i32"},
      {"year with a fraction", {{"metadata", {{"year", 2024.5}}}}, "invalid type: floating point `2024.5`, expected i32"},
      {"year beyond 32 bits", {{"metadata", {{"year", 2147483648LL}}}},
       "invalid value: integer `2147483648`, expected i32"},
      {"number for a text", {{"metadata", {{"album", 5}}}}, "invalid type: integer `5`, expected a string"},
      {"metadata null", {{"metadata", nullptr}}, "invalid type: null, expected struct ProjectMetadata"},
      {"metadata a string", {{"metadata", "x"}}, "invalid type: string \"x\", expected struct ProjectMetadata"},
      {"six elements", {{"metadata", Json::array({nullptr, nullptr, nullptr, nullptr, nullptr, nullptr})}},
       "invalid length 6, expected struct ProjectMetadata with 7 elements"},
      {"eight elements",
       {{"metadata", Json::array({nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr})}},
       "invalid length 8, expected fewer elements in array"},
      {"metadata missing", Json::object(), "command set_project_metadata missing required key metadata"},
  };
  // The case is copied because projectId is added to its arguments, and the table itself is const.
  for (Case c : cases) {
    c.args["projectId"] = project;
    EXPECT_EQ(error("set_project_metadata", c.args), prefix + c.expected) << c.description;
  }
  EXPECT_EQ(error("set_project_metadata", {{"metadata", Json::object()}}),
            "invalid args `projectId` for command `set_project_metadata`: command set_project_metadata missing "
            "required key projectId");
  // No row after this many refusals shows that the arguments are decoded before anything is
  // written.
  EXPECT_EQ(sql_count("SELECT COUNT(*) FROM project_metadata"), 0);
}

TEST_F(ProjectMetadataCommands, StoredValuesOfTheWrongKindFailTheRead) {
  const std::string project = add_project("Strict");
  const std::pair<const char*, const char*> cases[] = {
      {"year = 'soon'", "Invalid column type Text at index: 1, name: year"},
      {"year = 4294967296", "Integer 4294967296 out of range at index 1"},
      {"album = x'00'", "Invalid column type Blob at index: 0, name: album"},
      {"copyright = x'41'", "Invalid column type Blob at index: 6, name: copyright"},
  };
  for (const auto& [assignment, expected] : cases) {
    sql("INSERT OR REPLACE INTO project_metadata (project_id, modified_date) VALUES ('" + project + "', 'x')");
    // SQLite can keep a text or blob in a column meant for another type, so the read has to check.
    // 4294967296 is a valid integer to SQLite but does not fit 32 bits, hence a range error and
    // not a type error.
    sql(std::string("UPDATE project_metadata SET ") + assignment);
    EXPECT_EQ(error("get_project_metadata", {{"projectId", project}}), expected) << assignment;
  }
}

}  // namespace
}  // namespace nubo
