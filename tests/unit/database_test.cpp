// Opening the library database: migration from any earlier version in one
// transaction, refusal of later versions, and the open failures.

#include <gtest/gtest.h>

#include <fstream>

#include "database/migrations.hpp"
#include "database/open_database.hpp"
#include "database/schema.hpp"
#include "test_support.hpp"

namespace nubo {
namespace {

namespace fs = std::filesystem;
using db::Connection;

// A database file brought to `version` with the real steps.
void make_database_at(const fs::path& path, int version) {
  Connection conn = Connection::open(path);
  db::run_migrations(conn, db::schema_steps().first(static_cast<std::size_t>(version)));
}

bool has_column(Connection& conn, const std::string& table, const std::string& column) {
  auto statement = conn.prepare("SELECT COUNT(*) FROM pragma_table_info(?1) WHERE name = ?2");
  statement.bind_all(table, column);
  statement.step();
  return statement.int64(0) == 1;
}

std::string schema_text(const fs::path& path) {
  Connection conn = Connection::open(path);
  auto statement = conn.prepare("SELECT group_concat(sql, ';') FROM (SELECT sql FROM sqlite_master ORDER BY name)");
  statement.step();
  return statement.optional_text(0).value_or("");
}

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
  auto foreign_keys = handle.conn.prepare("PRAGMA foreign_keys");
  ASSERT_TRUE(foreign_keys.step());
  EXPECT_EQ(foreign_keys.int64(0), 1);
}

TEST(OpenDatabase, EmptyFileIsMigratedLikeANewOne) {
  testing::TempDir dir;
  const fs::path path = dir.path() / "empty.db";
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
  make_database_at(path, 6);
  // Step 8 will find a column it adds already there.
  Connection(Connection::open(path)).execute("ALTER TABLE tasks ADD COLUMN artist_id TEXT");
  const std::string before = schema_text(path);

  ::testing::internal::CaptureStderr();
  const std::string failure = open_failure(path);
  const std::string logged = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(failure.rfind("Migration failed: StepFailed { step: 8, sql: \"\\nDROP INDEX IF EXISTS idx_tasks_resource;", 0), 0u)
      << failure;
  EXPECT_NE(failure.find("code: 1, message: \"duplicate column name: artist_id\" }"), std::string::npos) << failure;
  EXPECT_EQ(logged, "MIGRATION ERROR: " + failure.substr(std::string("Migration failed: ").size()) + "\n");

  // Step 7's table, step 8's dropped columns and the version are as before.
  Connection conn = Connection::open(path);
  EXPECT_EQ(db::schema_version(conn), 6);
  EXPECT_EQ(schema_text(path), before);
  EXPECT_TRUE(has_column(conn, "tasks", "resource_type"));
}

TEST(OpenDatabase, LaterVersionIsRefusedUntouched) {
  testing::TempDir dir;
  const fs::path path = dir.path() / "v9.db";
  Connection(Connection::open(path)).execute("PRAGMA user_version = 9");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(open_failure(path), "Migration failed: DatabaseAhead { version: 9, known_steps: 8 }");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "MIGRATION ERROR: DatabaseAhead { version: 9, known_steps: 8 }\n");
  Connection conn = Connection::open(path);
  EXPECT_EQ(db::schema_version(conn), 9);
  EXPECT_EQ(schema_text(path), "");
}

TEST(OpenDatabase, PathsThatCannotBeOpened) {
  testing::TempDir dir;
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

// Moves into a folder for the life of the object.
class ScopedCurrentDir {
 public:
  explicit ScopedCurrentDir(const fs::path& dir) : previous_(fs::current_path()) { fs::current_path(dir); }
  ~ScopedCurrentDir() { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

TEST(OpenDatabase, NameStartingWithFileIsAPlainFileNameNotAUri) {
  testing::TempDir dir;
  ScopedCurrentDir here(dir.path());
  // Read as a URI this would be a throw-away database in memory.
  const std::string name = "file:library.db?mode=memory";
  {
    db::DatabaseHandle handle = db::open_database(name);
    handle.conn.execute("INSERT INTO app_settings VALUES ('k', 'v', 't')");
  }
  ASSERT_TRUE(fs::is_regular_file(dir.path() / name));
  Connection conn = Connection::open(dir.path() / name);
  EXPECT_EQ(db::schema_version(conn), 8);
}

TEST(MigrationRunner, FailureBeforeAnyStepNamesTheAction) {
  testing::TempDir dir;
  const fs::path path = dir.path() / "locked.db";
  make_database_at(path, 1);
  Connection holder = Connection::open(path);
  holder.execute("BEGIN EXCLUSIVE");
  Connection conn = Connection::open(path);
  sqlite3_busy_timeout(conn.raw(), 1);  // the lock is not going away
  try {
    db::run_migrations(conn, db::schema_steps());
    FAIL() << "migrated a locked file";
  } catch (const db::MigrationError& error) {
    EXPECT_STREQ(error.what(),
                 "SqliteFailure { action: \"read user_version\", code: 5, message: \"database is locked\" }");
  }
}

}  // namespace
}  // namespace nubo
