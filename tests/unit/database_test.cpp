// Opening the library database: migration from any earlier version in one
// transaction, refusal of later versions, and the open failures.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>

#include "commands/library/init_database.hpp"
#include "commands/settings/config_file.hpp"
#include "database/migrations.hpp"
#include "database/open_database.hpp"
#include "database/schema.hpp"
#include "support/command_caller.hpp"
#include "support/test_support.hpp"

namespace nubo {
namespace {

namespace fs = std::filesystem;
using db::Connection;

// A database file brought to `version` with the real steps.
void make_database_at(const fs::path& path, int version) {
  // Step n brings the file to version n, so version 5 runs the first five steps and leaves the
  // rest pending. version must lie between 0 and the number of steps. The connection ends with the
  // function, so callers open the file afresh.
  Connection conn = Connection::open(path);
  db::run_migrations(conn, db::schema_steps().first(static_cast<std::size_t>(version)));
}

bool has_column(Connection& conn, const std::string& table, const std::string& column) {
  auto statement = conn.prepare("SELECT COUNT(*) FROM pragma_table_info(?1) WHERE name = ?2");
  statement.bind_all(table, column);
  statement.step();
  return statement.int64(0) == 1;
}

// Sorting by name makes the text comparable between two readings. Entries without SQL, such as
// automatic indexes, are left out by group_concat, and an empty schema gives NULL, which becomes
// the empty text.
std::string schema_text(const fs::path& path) {
  Connection conn = Connection::open(path);
  auto statement = conn.prepare("SELECT group_concat(sql, ';') FROM (SELECT sql FROM sqlite_master ORDER BY name)");
  statement.step();
  return statement.optional_text(0).value_or("");
}

// Gives the message of the failure, or "opened" on success, with the new handle dropped at once.
// An exception of another type passes through and fails the test.
std::string open_failure(const fs::path& path) {
  try {
    db::open_database(path);
  } catch (const LayeredError& error) {
    return error.what();
  }
  return "opened";
}

TEST(OpenDatabase, NewFileReachesTheCurrentVersionWithForeignKeysOn) {
  testing::TempDir dir;
  const fs::path path = dir.path() / ".nubo.db";
  db::DatabaseHandle handle = db::open_database(path);
  EXPECT_EQ(handle.path, path);
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(db::schema_version(handle.conn), 8);
  // SQLite keeps this setting per connection, not in the file, so it has to be asked of the
  // handle's own connection.
  auto foreign_keys = handle.conn.prepare("PRAGMA foreign_keys");
  ASSERT_TRUE(foreign_keys.step());
  EXPECT_EQ(foreign_keys.int64(0), 1);
}

TEST(OpenDatabase, EmptyFileIsMigratedLikeANewOne) {
  testing::TempDir dir;
  const fs::path path = dir.path() / "empty.db";
  // SQLite takes a file of zero bytes as an empty database at version 0, so the steps run from the
  // first; vendor_id comes with step 8.
  std::ofstream(path).close();
  db::DatabaseHandle handle = db::open_database(path);
  EXPECT_EQ(db::schema_version(handle.conn), 8);
  EXPECT_TRUE(has_column(handle.conn, "tasks", "vendor_id"));
}

TEST(OpenDatabase, CurrentFileRunsNoStep) {
  testing::TempDir dir;
  const fs::path path = dir.path() / "current.db";
  make_database_at(path, 8);
  // A table the steps would create is gone: a step that ran would bring it back.
  Connection(Connection::open(path)).execute("DROP TABLE project_metadata");
  db::DatabaseHandle handle = db::open_database(path);
  EXPECT_FALSE(has_column(handle.conn, "project_metadata", "album"));
}

TEST(OpenDatabase, OlderFileGetsTheMissingStepsAndKeepsItsRows) {
  testing::TempDir dir;
  const fs::path path = dir.path() / "v5.db";
  make_database_at(path, 5);
  {
    Connection conn = Connection::open(path);
    conn.execute(R"sql(
      INSERT INTO projects (id, name, type, folder_path, created_date, modified_date) VALUES ('p', 'P', 'ep', '/p', 't', 't');
      INSERT INTO releases (id, project_id, name, created_date, modified_date) VALUES ('r', 'p', 'R', 't', 't');
      INSERT INTO tasks (id, title, resource_type, resource_id, created_date, modified_date)
        VALUES ('k', 'Task', 'project', 'p', 't', 't');
    )sql");
  }
  db::DatabaseHandle handle = db::open_database(path);
  Connection& conn = handle.conn;
  EXPECT_EQ(db::schema_version(conn), 8);
  auto release = conn.prepare("SELECT starred FROM releases WHERE id = 'r'");
  ASSERT_TRUE(release.step());
  EXPECT_EQ(release.int64(0), 0);
  // The task was tied to project 'p' by resource_type and resource_id. The migration keeps the row
  // but not that link, so project_id is null.
  auto task = conn.prepare("SELECT title, project_id FROM tasks WHERE id = 'k'");
  ASSERT_TRUE(task.step());
  EXPECT_EQ(task.text(0), "Task");
  EXPECT_EQ(task.optional_text(1), std::nullopt);
  EXPECT_FALSE(has_column(conn, "tasks", "resource_type"));
  EXPECT_TRUE(has_column(conn, "project_metadata", "copyright"));
}

TEST(OpenDatabase, FailingStepRollsBackEveryPendingStep) {
  testing::TempDir dir;
  const fs::path path = dir.path() / "v6.db";
  // Steps 7 and 8 are pending: 7 succeeds and 8 fails, so undoing just the failing step would
  // still leave a changed schema behind.
  make_database_at(path, 6);
  // Step 8 will find a column it adds already there.
  Connection(Connection::open(path)).execute("ALTER TABLE tasks ADD COLUMN artist_id TEXT");
  // Taken after the extra column is added, so the later comparison includes it.
  const std::string before = schema_text(path);

  ::testing::internal::CaptureStderr();
  const std::string failure = open_failure(path);
  const std::string logged = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(failure.rfind("Migration failed: StepFailed { step: 8, sql: \"\\nDROP INDEX IF EXISTS idx_tasks_resource;", 0), 0u)
      << failure;
  EXPECT_NE(failure.find("code: 1, message: \"duplicate column name: artist_id\" }"), std::string::npos) << failure;
  // The log line carries the same text as the exception under another prefix, so the exception's
  // prefix is cut off before comparing.
  EXPECT_EQ(logged, "MIGRATION ERROR: " + failure.substr(std::string("Migration failed: ").size()) + "\n");

  // Step 7's table, step 8's dropped columns and the version are as before.
  Connection conn = Connection::open(path);
  // user_version lives in the database header and rolls back with the transaction.
  EXPECT_EQ(db::schema_version(conn), 6);
  EXPECT_EQ(schema_text(path), before);
  EXPECT_TRUE(has_column(conn, "tasks", "resource_type"));
}

TEST(OpenDatabase, LaterVersionIsRefusedUntouched) {
  testing::TempDir dir;
  const fs::path path = dir.path() / "v9.db";
  // This creates a file with a version and no tables, so an empty schema at the end shows that no
  // step left anything in it.
  Connection(Connection::open(path)).execute("PRAGMA user_version = 9");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(open_failure(path), "Migration failed: the library was written by a newer version of Nubo (schema 9); this version knows schema 8. Update Nubo to open it");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "MIGRATION ERROR: the library was written by a newer version of Nubo (schema 9); this version knows schema 8. Update Nubo to open it\n");
  Connection conn = Connection::open(path);
  EXPECT_EQ(db::schema_version(conn), 9);
  EXPECT_EQ(schema_text(path), "");
}

TEST(OpenDatabase, PathsThatCannotBeOpened) {
  testing::TempDir dir;
  // SQLite creates a missing file but not a missing folder. In the second row a path cut at the
  // NUL would name the file "a", and the last check makes sure no such file was created.
  struct Case {
    const char* description;
    fs::path path;
  };
  const Case cases[] = {
      {"folder that does not exist", dir.path() / "missing" / ".nubo.db"},
      {"NUL inside the path", fs::path(std::string((dir.path() / "a").string() + std::string(1, '\0') + "b.db"))},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(open_failure(c.path), "Failed to open database") << c.description;
  }
  EXPECT_FALSE(fs::exists(dir.path() / "a"));
}

TEST(MigrationRunner, FailureBeforeAnyStepNamesTheAction) {
  testing::TempDir dir;
  const fs::path path = dir.path() / "locked.db";
  make_database_at(path, 1);
  Connection holder = Connection::open(path);
  // An exclusive transaction keeps other connections from reading too, so run_migrations already
  // fails on reading the version. The error therefore names an action, where a failed step would
  // give its number and SQL.
  holder.execute("BEGIN EXCLUSIVE");
  Connection conn = Connection::open(path, std::chrono::milliseconds(1));  // the lock is not going away
  try {
    db::run_migrations(conn, db::schema_steps());
    FAIL() << "migrated a locked file";
  } catch (const db::MigrationError& error) {
    EXPECT_STREQ(error.what(),
                 "SqliteFailure { action: \"read user_version\", code: 5, message: \"database is locked\" }");
  }
}

// init_database through the dispatcher, with a library already open in the slot.
class InitDatabaseTest : public ::testing::Test {
 protected:
  // The order matters: the configuration must name the folder before init_database will open a
  // file in it, and the setting stored last marks first.db so that open_library can recognise it.
  void SetUp() override {
    commands_.state.busy_timeout = std::chrono::milliseconds(100);  // a held lock fails fast
    set_library_folder(dir_.path());
    ASSERT_EQ(init(first_), kOpened);
    commands_.value("set_app_setting", {{"key", "library"}, {"value", "first"}});
  }

  // The library folder the configuration names: init_database opens only there.
  static void set_library_folder(const fs::path& folder) {
    // The folder is what counts: the tests open first.db and others in it although the
    // configuration names .nubo.db.
    write_config_file(AppConfig{folder.string(), (folder / ".nubo.db").string(), std::nullopt, true});
  }

  // Returns the body alone; a failed command gives its error text, which equals none of the three
  // bodies below.
  std::string init(const fs::path& path, const std::string& key = "") {
    return commands_.call("init_database", {{"dbPath", path.string()}, {"encryptionKey", key}}).body;
  }

  // Which library the slot holds, by the setting stored in it.
  std::string open_library() {
    // Reads the first setting whatever its key, so a test should store just one. A database
    // without settings reads as "(new)".
    const Json settings = commands_.value("get_app_settings");
    return settings.empty() ? "(new)" : settings[0]["value"].get<std::string>();
  }

  static constexpr const char* kOpened = R"({"ok":true,"corrupted":false,"missing":false})";
  static constexpr const char* kCorrupted = R"({"ok":false,"corrupted":true,"missing":false})";
  static constexpr const char* kMissing = R"({"ok":false,"corrupted":false,"missing":true})";
  // commands_ comes last and so is destroyed first, letting go of the open library before dir_ and
  // home_ end. first_ needs dir_ built before it.
  testing::FakeHome home_;
  testing::TempDir dir_;
  fs::path first_ = dir_.path() / "first.db";
  testing::CommandCaller commands_;
};

// The bytes of a file; a folder has none.
std::string file_bytes(const fs::path& path) {
  if (!fs::is_regular_file(path)) return "(folder)";
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A database whose third page, a leaf of its one table, is overwritten.
void make_damaged_database(const fs::path& path) {
  {
    Connection conn = Connection::open(path);
    // page_size has to be set before the first table is written. 500 rows of 100 characters fill
    // at least 50,000 bytes, over twelve pages of 4096, so the third page is in use.
    conn.execute("PRAGMA page_size = 4096; CREATE TABLE t (x TEXT);");
    conn.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
                 "INSERT INTO t SELECT printf('%0100d', i) FROM n");
  }
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  // Pages count from 1, so the third begins at byte 8192. Page 1, with the header and the schema,
  // stays intact: the file still opens, and the damage shows when the table's pages are checked.
  // Opening for reading as well as writing keeps the file from being cut to nothing.
  file.seekp(2 * 4096);
  file << std::string(4096, '\xA5');
}

TEST_F(InitDatabaseTest, DamagedFilesAreReportedAndLeftAlone) {
  struct Case {
    const char* description;
    fs::path path;
    std::function<void(const fs::path&)> make;
  };
  const Case cases[] = {
      {"text file", dir_.path() / "notes.txt",
       [](const fs::path& p) { std::ofstream(p) << "these are not the pages you are looking for"; }},
      {"folder", dir_.path() / "folder.db", [](const fs::path& p) { fs::create_directory(p); }},
      {"damaged page", dir_.path() / "damaged.db", make_damaged_database},
  };
  for (const Case& c : cases) {
    c.make(c.path);
    const std::string before = file_bytes(c.path);
    EXPECT_EQ(init(c.path), kCorrupted) << c.description;
    EXPECT_EQ(file_bytes(c.path), before) << c.description;
    EXPECT_EQ(open_library(), "first") << c.description;
  }
  // Only the database's own files: no journal left beside the damaged one.
  EXPECT_FALSE(fs::exists(dir_.path() / "damaged.db-journal"));
}

// A library the user had: when its file is gone or empty, nothing new is made
// in its place unless the page asks for a new one.
TEST_F(InitDatabaseTest, AnExpectedLibraryThatIsGoneIsReportedNotRecreated) {
  const fs::path gone = dir_.path() / "moved-away" / ".nubo.db";
  fs::create_directories(gone.parent_path());
  const fs::path empty = dir_.path() / "empty.db";
  std::ofstream(empty).close();
  // One path has a folder but no file, the other a file of zero bytes, which SQLite would
  // otherwise fill as a new library.
  for (const fs::path& path : {gone, empty}) {
    set_library_folder(path.parent_path());  // each as the configured library
    const std::string before = fs::exists(path) ? file_bytes(path) : "(none)";
    EXPECT_EQ(commands_.call("init_database", {{"dbPath", path.string()}, {"encryptionKey", ""}, {"mustExist", true}})
                  .body,
              kMissing)
        << path;
    EXPECT_EQ(fs::exists(path) ? file_bytes(path) : "(none)", before) << path;
    // The first iterator equals the end iterator when the folder is empty: the folder of gone must
    // stay empty, with not even a journal, while the test folder has files in it.
    EXPECT_EQ(fs::directory_iterator(path.parent_path()) == fs::directory_iterator(), path == gone) << path;
    EXPECT_EQ(open_library(), "first") << path;
  }
  // An existing library opens as ever; asked for a new one, the page gets it.
  set_library_folder(dir_.path());
  EXPECT_EQ(commands_.call("init_database", {{"dbPath", first_.string()}, {"encryptionKey", ""}, {"mustExist", true}})
                .body,
            kOpened);
  set_library_folder(gone.parent_path());
  EXPECT_EQ(init(gone), kOpened);
  EXPECT_EQ(open_library(), "(new)");
}

TEST_F(InitDatabaseTest, ABusyFileIsAnErrorNotDamage) {
  const fs::path second = dir_.path() / "second.db";
  make_database_at(second, 8);
  Connection holder = Connection::open(second);
  holder.execute("BEGIN EXCLUSIVE");
  // The lock is met by the integrity check, before any migration. It must not end in the corrupted
  // reply, which speaks about the file's content.
  EXPECT_EQ(commands_.error("init_database", {{"dbPath", second.string()}, {"encryptionKey", ""}}),
            "Failed to initialize database: Failed to check database integrity: database is locked");
  EXPECT_EQ(open_library(), "first");
}

TEST_F(InitDatabaseTest, FailuresKeepTheOpenLibrary) {
  const fs::path ahead = dir_.path() / "ahead.db";
  Connection(Connection::open(ahead)).execute("PRAGMA user_version = 9");
  const fs::path broken_step = dir_.path() / "broken_step.db";
  // Step 8 alone is pending and adds vendor_id, which the next line puts there already.
  make_database_at(broken_step, 7);
  Connection(Connection::open(broken_step)).execute("ALTER TABLE tasks ADD COLUMN vendor_id TEXT");

  ::testing::internal::CaptureStderr();
  // The configuration names the missing folder too, so the answer comes from the failed opening
  // and not from the rule on the library folder.
  set_library_folder(dir_.path() / "no");
  EXPECT_EQ(commands_.error("init_database", {{"dbPath", (dir_.path() / "no" / "x.db").string()}, {"encryptionKey", ""}}),
            "Failed to initialize database: Failed to open database");
  set_library_folder(dir_.path());
  EXPECT_EQ(commands_.error("init_database", {{"dbPath", ahead.string()}, {"encryptionKey", ""}}),
            "Failed to initialize database: Migration failed: the library was written by a newer version of Nubo (schema 9); this version knows schema 8. Update Nubo to open it");
  const std::string step_failure = commands_.error("init_database", {{"dbPath", broken_step.string()}, {"encryptionKey", ""}});
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(step_failure.rfind("Failed to initialize database: Migration failed: StepFailed { step: 8, sql: ", 0), 0u);
  EXPECT_NE(step_failure.find("duplicate column name: vendor_id"), std::string::npos) << step_failure;

  // Arguments are read first: the path lies outside the library folder, yet the reply is about the
  // absent key.
  EXPECT_EQ(commands_.error("init_database", {{"dbPath", "/x.db"}}),
            "invalid args `encryptionKey` for command `init_database`: command init_database missing required key "
            "encryptionKey");
  EXPECT_EQ(open_library(), "first");
}

TEST_F(InitDatabaseTest, OpeningReplacesTheLibraryInTheSlot) {
  const fs::path second = dir_.path() / "second.db";
  // The key does not encrypt the file: the connection below reads the version without one, and a
  // later init opens it with an empty key.
  EXPECT_EQ(init(second, "any key at all"), kOpened);
  EXPECT_EQ(open_library(), "(new)");
  {
    Connection check = Connection::open(second);
    EXPECT_EQ(db::schema_version(check), 8);
  }

  // The same file twice: a second connection, then the first is closed.
  commands_.value("set_app_setting", {{"key", "library"}, {"value", "second"}});
  EXPECT_EQ(init(second), kOpened);
  EXPECT_EQ(open_library(), "second");
  EXPECT_EQ(init(first_), kOpened);
  EXPECT_EQ(open_library(), "first");

  with_database(commands_.state, [&](db::DatabaseHandle& handle) {
    EXPECT_EQ(handle.path, first_);
    auto foreign_keys = handle.conn.prepare("PRAGMA foreign_keys");
    ASSERT_TRUE(foreign_keys.step());
    EXPECT_EQ(foreign_keys.int64(0), 1);
  });
}

// Moves into a folder for the life of the object.
class ScopedCurrentDir {
 public:
  // Remembers the old folder before changing it. The current directory belongs to the whole
  // process, so objects of this class must end in the reverse order of their making.
  explicit ScopedCurrentDir(const fs::path& dir) : previous_(fs::current_path()) { fs::current_path(dir); }
  ~ScopedCurrentDir() { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

TEST_F(InitDatabaseTest, NameStartingWithFileIsAPlainFileNameNotAUri) {
  ScopedCurrentDir here(dir_.path());
  // Read as a URI this would be a throw-away database in memory.
  const std::string name = "file:library.db?mode=memory";
  EXPECT_EQ(init(name), kOpened);
  commands_.value("set_app_setting", {{"key", "library"}, {"value", "kept"}});
  ASSERT_TRUE(fs::is_regular_file(dir_.path() / name));
  // Moving to another library closes this one; a database in memory would lose the setting here.
  EXPECT_EQ(init(first_), kOpened);
  EXPECT_EQ(init(name), kOpened);
  EXPECT_EQ(open_library(), "kept");
}

TEST_F(InitDatabaseTest, EmptyPathOpensAPrivateTemporaryDatabase) {
  // SQLite gives an empty name a private temporary database that is deleted on closing, so it
  // starts new and takes the full migration.
  EXPECT_EQ(init(""), kOpened);
  EXPECT_EQ(open_library(), "(new)");
  with_database(commands_.state, [](db::DatabaseHandle& handle) {
    EXPECT_EQ(handle.path, fs::path());
    EXPECT_EQ(db::schema_version(handle.conn), 8);
  });
}

// The opening begun at start must answer exactly as the page's call alone would.
TEST_F(InitDatabaseTest, AnEarlyOpeningGivesTheSameReplyAsTheCallAlone) {
  const auto nothing = [](const fs::path&) {};
  struct Case {
    const char* description;
    const char* folder;  // below the test folder; "missing" is never made
    std::function<void(const fs::path&)> make;
  };
  const Case cases[] = {
      {"no file yet", "", nothing},
      {"a library", "", [](const fs::path& p) { make_database_at(p, 8); }},
      {"an older library", "", [](const fs::path& p) { make_database_at(p, 7); }},
      {"damaged", "", make_damaged_database},
      {"text file", "", [](const fs::path& p) { std::ofstream(p) << "not a database"; }},
      {"written by a newer version", "",
       [](const fs::path& p) { Connection(Connection::open(p)).execute("PRAGMA user_version = 9"); }},
      {"in a missing folder", "missing", nothing},
  };
  int index = 0;
  for (const Case& c : cases) {
    const std::string number = std::to_string(index++);
    // Two files made alike, not one opened twice: the first opening may create or migrate its
    // file, and the second would then start from a different state. The number keeps the names
    // apart between cases.
    const fs::path alone = dir_.path() / c.folder / ("alone" + number + ".db");
    const fs::path early = dir_.path() / c.folder / ("early" + number + ".db");
    c.make(alone);
    c.make(early);
    ::testing::internal::CaptureStderr();
    const Reply expected = commands_.call("init_database", {{"dbPath", alone.string()}, {"encryptionKey", ""}});
    begin_early_opening(commands_.state, early.string());
    const Reply got = commands_.call("init_database", {{"dbPath", early.string()}, {"encryptionKey", ""}});
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(got.ok, expected.ok) << c.description;
    EXPECT_EQ(got.body, expected.body) << c.description;
    if (got.ok && got.body == kOpened) {
      // The reply does not name the file, so the handle has to show that the slot moved on from
      // the alone file.
      with_database(commands_.state, [&](db::DatabaseHandle& handle) { EXPECT_EQ(handle.path, early) << c.description; });
    }
  }
}

TEST_F(InitDatabaseTest, AnEarlyOpeningServesOnlyTheFirstCallOnItsOwnPath) {
  const fs::path early = dir_.path() / "early.db";
  make_database_at(early, 8);
  begin_early_opening(commands_.state, early.string());
  // Another path gives the early opening up; the call opens what it names.
  EXPECT_EQ(init(first_), kOpened);
  EXPECT_EQ(open_library(), "first");
  // Damage found now proves the later call checked the file itself.
  fs::remove(early);
  make_damaged_database(early);
  EXPECT_EQ(init(early), kCorrupted);
  EXPECT_EQ(open_library(), "first");

  const fs::path second = dir_.path() / "second.db";
  begin_early_opening(commands_.state, second.string());
  // This call takes the early opening, and the second init of the same path further down has to
  // open the file itself; the stored setting shows that it reads the same library.
  EXPECT_EQ(init(second), kOpened);
  commands_.value("set_app_setting", {{"key", "library"}, {"value", "second"}});
  fs::remove(early);
  EXPECT_EQ(init(first_), kOpened);
  EXPECT_EQ(init(second), kOpened);
  EXPECT_EQ(open_library(), "second");
}

// The process's own opening, begun before the page's first load, is the one that load's
// init_database takes; a reload, once it has been taken, begins a new one.
TEST(EarlyOpening, ABeginWhileAnOpeningIsHeldKeepsThatOne) {
  EarlyOpening opening;
  std::atomic<int> later_runs{0};
  const auto later = [&later_runs] {
    later_runs.fetch_add(1);
    return EarlyOpening::Opened(db::open_database(""));
  };
  // The held one answers "damaged" (none); a later one would answer with a library.
  opening.begin("library.db", [] { return EarlyOpening::Opened(); });
  opening.begin("library.db", later);
  std::optional<std::future<EarlyOpening::Opened>> taken = opening.take("library.db");
  ASSERT_TRUE(taken.has_value());
  EXPECT_FALSE(taken->get().has_value());
  // Read after get() has waited, and still 0: the second begin was dropped, not queued.
  EXPECT_EQ(later_runs.load(), 0);

  opening.begin("library.db", later);
  taken = opening.take("library.db");
  ASSERT_TRUE(taken.has_value());
  // Taking the first opening freed the place, so this begin runs later, whose result holds a
  // library.
  EXPECT_TRUE(taken->get().has_value());
  EXPECT_EQ(later_runs.load(), 1);
}

}  // namespace
}  // namespace nubo
