// The job history through the dispatcher: listing newest first, deleting,
// clearing, and the CSV and JSON exports byte for byte.

#include <gtest/gtest.h>

#include <fstream>

#include "commands/jobs/jobs.hpp"
#include "support/command_caller.hpp"
#include "support/library.hpp"

namespace nubo {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

// Rows are planted with plain SQL and read back through the commands, so a test can store texts
// that a finished export might not produce. Declaration order matters below: home_ takes its path
// from library_, and dispatcher_ is built last from the registry, state, app and pool.
class JobsTest : public ::testing::Test {
 protected:
  // Runs after all members are built, so the commands enter registry_ when dispatcher_ already
  // exists; the tests rely on it finding them there.
  JobsTest() { jobs::register_jobs_commands(registry_); }

  void add_job(const std::string& id, const std::string& label, const std::string& status,
               const std::optional<std::string>& outputs, const std::optional<std::string>& errors,
               const std::string& started, const std::optional<std::string>& completed) {
    // An absent optional is stored as SQL NULL. progress_json has no parameter of its own: it is
    // "[]" when outputs is given and NULL otherwise.
    library_.exec("INSERT INTO jobs (id, job_type, label, status, progress_json, output_paths, errors, "
                  "started_date, completed_date) VALUES (?1, 'export', ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
                  id, label, status, outputs ? std::optional<std::string>("[]") : std::nullopt, outputs, errors,
                  started, completed);
  }

  // The history of the golden files: every stored form a list column can have.
  void add_golden_jobs() {
    // The oldest start, with a non-ASCII label and an error text that holds escaped quotes inside
    // JSON.
    add_job("j-error", "Export: Café", "error", "[]", R"(["Intro [mp3]: ffmpeg failed: bad \"x\""])",
            "2024-05-01T09:00:00+00:00", "2024-05-01T09:02:00+00:00");
    // Quotes and a comma in the label make the CSV quoting matter, and two output paths give a
    // list with more than one entry.
    add_job("j-done", "Export: Live \"Set\", Vol. 1", "done", R"(["/lib/exports/a.flac","/lib/exports/a.mp3"])", "[]",
            "2024-05-01T10:00:00+00:00", "2024-05-01T10:01:00+00:00");
    // Shares its second with j-weird. At the first differing character '.' (0x2E) is above '+'
    // (0x2B), so this start is the greater text.
    add_job("j-running", "Export: Night", "running", std::nullopt, std::nullopt, "2024-05-01T11:00:00.250+00:00",
            std::nullopt);
    // Inserted last yet listed second, so reversed insertion order would not pass for newest
    // first. Its list columns hold a padded object and text that is not JSON, and its label spans
    // two lines.
    add_job("j-weird", "Export: Odd\nName", "done", R"( {"b":1,"a":[2]} )", "not json", "2024-05-01T11:00:00+00:00",
            "2024-05-01T11:05:00+00:00");
  }

  Reply call(const std::string& name, const Json& args = Json::object()) {
    return testing::call_command(dispatcher_, name, args);
  }

  // Keeps the order of the reply, so callers can check sorting. EXPECT is used because ASSERT
  // cannot return from a function that gives a value.
  std::vector<std::string> listed_ids() {
    const Reply reply = call("get_jobs");
    EXPECT_TRUE(reply.ok) << reply.body;
    std::vector<std::string> ids;
    for (const auto& job : Json::parse(reply.body)) ids.push_back(job["id"]);
    return ids;
  }

  testing::Library library_;
  // The library's folder plays the user's home, so the exports may be written there.
  testing::ScopedEnv home_{"HOME", library_.temp().path().string()};
  CommandRegistry registry_;
  testing::RecordingApp app_;
  TaskPool pool_{1};
  Dispatcher dispatcher_{registry_, library_.state(), app_, pool_};
};

TEST_F(JobsTest, ListIsNewestFirstWithStoredTextsPassedOn) {
  add_golden_jobs();
  // Within one second, the start text with a fraction sorts above the one without.
  EXPECT_EQ(listed_ids(), (std::vector<std::string>{"j-running", "j-weird", "j-done", "j-error"}));
  const Json list = Json::parse(call("get_jobs").body);
  // Comparing the dumped text also fixes the key order, and requires NULL columns to appear as
  // null instead of being left out.
  EXPECT_EQ(list[0].dump(),
            R"({"id":"j-running","job_type":"export","label":"Export: Night","status":"running","progress_json":null,)"
            R"("output_paths":null,"errors":null,"started_date":"2024-05-01T11:00:00.250+00:00","completed_date":null})");
  EXPECT_EQ(list[1]["output_paths"], R"( {"b":1,"a":[2]} )");  // a string, not parsed
}

TEST_F(JobsTest, DeleteTakesAnyJobAndClearKeepsOnlyRunningOnes) {
  add_golden_jobs();
  add_job("j-cancelled", "Export: C", "cancelled", std::nullopt, std::nullopt, "2024-04-01T00:00:00+00:00",
          std::nullopt);
  // An unknown id is no error: the reply is the same as for a real deletion, and the four golden
  // jobs plus j-cancelled remain.
  EXPECT_EQ(call("delete_job", {{"id", "nothing"}}).body, "null");
  EXPECT_EQ(listed_ids().size(), 5u);

  // j-cancelled has no completed date, just like j-running, so clearing by that date would keep
  // both; only the status tells them apart.
  EXPECT_EQ(call("clear_jobs").body, "null");
  EXPECT_EQ(listed_ids(), (std::vector<std::string>{"j-running"}));

  EXPECT_EQ(call("delete_job", {{"id", "j-running"}}).body, "null");
  EXPECT_TRUE(listed_ids().empty());
}

TEST_F(JobsTest, ExportsMatchTheGoldenFiles) {
  add_golden_jobs();
  const fs::path csv = library_.root() / "jobs.csv", json = library_.root() / "jobs.json";
  // The temporary stream closes at the end of this statement, so the old text is on disk before
  // the export. Without truncation, leftover old bytes could follow a shorter new text.
  std::ofstream(csv) << "an older, longer file that must be replaced whole\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n";

  ASSERT_EQ(call("export_jobs_csv", {{"path", csv.string()}}).body, "null");
  ASSERT_EQ(call("export_jobs_json", {{"path", json.string()}}).body, "null");
  // Whole files are compared, so a change to add_golden_jobs needs matching golden files.
  EXPECT_EQ(read_file(csv), read_file(fs::path(NUBO_GOLDEN_DIR) / "jobs.csv"));
  EXPECT_EQ(read_file(json), read_file(fs::path(NUBO_GOLDEN_DIR) / "jobs.json"));
}

TEST_F(JobsTest, EmptyHistoryExportsHeaderAndEmptyArray) {
  const fs::path csv = library_.root() / "empty.csv", json = library_.root() / "empty.json";
  ASSERT_TRUE(call("export_jobs_csv", {{"path", csv.string()}}).ok);
  ASSERT_TRUE(call("export_jobs_json", {{"path", json.string()}}).ok);
  // The header's order and names differ from the listing: dates come before the two list columns,
  // and progress_json has no column. The header ends in a newline, while the empty JSON array does
  // not.
  EXPECT_EQ(read_file(csv), "id,type,label,status,started,completed,output_paths,errors\n");
  EXPECT_EQ(read_file(json), "[]");
}

TEST_F(JobsTest, ExportFailuresGiveTheSystemTextAndWriteNothing) {
  add_golden_jobs();
  struct Case {
    const char* description;
    fs::path path;
    const char* expected;
  };
  // The first path fails because its parent does not exist, the second because it names a
  // directory; both export commands must give the same text for each.
  const Case cases[] = {
      {"missing folder", library_.root() / "no" / "jobs.csv", "No such file or directory (os error 2)"},
      {"a folder", library_.root(), "Is a directory (os error 21)"},
  };
  for (const auto& c : cases) {
    for (const char* command : {"export_jobs_csv", "export_jobs_json"}) {
      const Reply reply = call(command, {{"path", c.path.string()}});
      EXPECT_FALSE(reply.ok) << c.description;
      EXPECT_EQ(reply.body, c.expected) << c.description << " " << command;
    }
  }
  // A failed export must not create the parent folder either.
  EXPECT_FALSE(fs::exists(library_.root() / "no"));

  // This state never gets a database, while registry, app and pool are shared with the fixture, so
  // the database is the only difference.
  AppState empty;
  Dispatcher no_database{registry_, empty, app_, pool_};
  const fs::path untouched = library_.root() / "untouched.csv";
  for (const char* command : {"export_jobs_csv", "export_jobs_json"}) {
    const Reply reply = testing::call_command(no_database, command, {{"path", untouched.string()}});
    EXPECT_EQ(reply.body, "Database not initialized");
  }
  for (const char* command : {"get_jobs", "clear_jobs"}) {
    EXPECT_EQ(testing::call_command(no_database, command, Json::object()).body, "Database not initialized");
  }
  EXPECT_FALSE(fs::exists(untouched));
}

TEST_F(JobsTest, AnUnreadableRowFailsTheListAndWritesNoExport) {
  add_golden_jobs();
  // SQLite keeps a blob as a blob even in a text column, so the row stays in place but its start
  // can no longer be read as text. Index 7 counts from zero in the listing's order: id is 0,
  // errors is 6.
  library_.exec("UPDATE jobs SET started_date = X'41' WHERE id = 'j-done'");
  EXPECT_EQ(call("get_jobs").body, "Invalid column type Blob at index: 7, name: started_date");
  const fs::path csv = library_.root() / "bad.csv";
  EXPECT_EQ(call("export_jobs_csv", {{"path", csv.string()}}).body,
            "Invalid column type Blob at index: 7, name: started_date");
  // The other three rows are readable, yet no partial file may remain.
  EXPECT_FALSE(fs::exists(csv));
}

// Fields are quoted even when empty. In the last case the 8 characters of say "hi" become 12: two
// inner quotes doubled, plus the outer pair.
TEST(QuoteCsvField, DoublesQuotesAndKeepsEverythingElse) {
  EXPECT_EQ(jobs::quote_csv_field(""), "\"\"");
  EXPECT_EQ(jobs::quote_csv_field("a,b\nc"), "\"a,b\nc\"");
  EXPECT_EQ(jobs::quote_csv_field("say \"hi\""), "\"say \"\"hi\"\"\"");
}

}  // namespace
}  // namespace nubo
