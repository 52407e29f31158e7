/*
 * Runs commands by name against a database in a temporary folder and gives tests direct SQL access
 * to the same state. The constructor opens the database before a test can call anything. Commands
 * go through the dispatcher, and the calling thread waits for the reply, which the checking
 * wrappers turn into a value or an error text. The SQL helpers bypass the commands, so they can
 * prepare rows or inspect what a command stored.
 */
#include "library_fixture.hpp"

#include <fstream>
#include <future>

#include "core/process.hpp"
#include "database/open_database.hpp"
#include "main/registration.hpp"

namespace nubo::testing {

namespace fs = std::filesystem;

LibraryFixture::LibraryFixture()
    : registry_(build_command_registry()), dispatcher_(registry_, state_, app_, pool_) {
  state_.db->lock()->emplace(db::open_database(dir_.path() / ".nubo.db"));
}

// The callback holds a reference to the local promise, so this function must stay until the reply
// arrives; get() blocks for that. An unknown name returns early, because no callback will fulfil
// the promise.
Reply LibraryFixture::call(const std::string& name, const Json& args) {
  std::promise<Reply> answer;
  auto future = answer.get_future();
  if (!dispatcher_.dispatch(name, args, [&answer](Reply reply) { answer.set_value(std::move(reply)); })) {
    return Reply{false, command_not_found_text(name)};
  }
  return future.get();
}

// A failure is recorded without stopping the test, and the caller then gets a null value instead
// of a parse of the error text.
Json LibraryFixture::call_ok(const std::string& name, const Json& args) {
  const Reply reply = call(name, args);
  EXPECT_TRUE(reply.ok) << name << " failed: " << reply.body;
  return reply.ok ? Json::parse(reply.body) : Json();
}

std::string LibraryFixture::call_error(const std::string& name, const Json& args) {
  const Reply reply = call(name, args);
  EXPECT_FALSE(reply.ok) << name << " succeeded: " << reply.body;
  return reply.body;
}

void LibraryFixture::sql(const std::string& statements) {
  with_database(state_, [&](db::DatabaseHandle& db) { db.conn.execute(statements); });
}

std::optional<std::string> LibraryFixture::sql_text(const std::string& query) {
  return with_database(state_, [&](db::DatabaseHandle& db) -> std::optional<std::string> {
    auto statement = db.conn.prepare(query);
    // No row and a NULL value both give nullopt, so a caller cannot tell them apart.
    if (!statement.step() || sqlite3_column_type(statement.raw(), 0) == SQLITE_NULL) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement.raw(), 0)));
  });
}

std::int64_t LibraryFixture::sql_count(const std::string& query) {
  // The query must give a row, as SELECT COUNT(*) does even on an empty table.
  return with_database(state_, [&](db::DatabaseHandle& db) {
    auto statement = db.conn.prepare(query);
    statement.step();
    return statement.int64(0);
  });
}

std::string LibraryFixture::add_project(const std::string& name) {
  // The counter lives as long as the process, so numbering continues across tests: if one test
  // ends at project-2, the next starts at project-3. Use the returned id, not a fixed one.
  static int counter = 0;
  const std::string id = "project-" + std::to_string(++counter);
  const fs::path folder = library() / "projects" / id;
  // The folder is created on disk as well, so the stored folder_path points at a real directory.
  fs::create_directories(folder);
  with_database(state_, [&](db::DatabaseHandle& db) {
    db.conn
        .prepare("INSERT INTO projects (id, name, type, folder_path, created_date, modified_date) "
                 "VALUES (?1, ?2, 'single', ?3, '2024-01-01T00:00:00+00:00', '2024-01-01T00:00:00+00:00')")
        .bind_all(id, name, folder.string())
        .run();
  });
  return id;
}

fs::path LibraryFixture::project_folder(const std::string& project_id) {
  // The id must belong to an existing project, since the result is dereferenced directly.
  return *sql_text("SELECT folder_path FROM projects WHERE id = '" + project_id + "'");
}

void make_tone(const fs::path& path, const std::vector<std::string>& extra) {
  std::vector<std::string> args = {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=1"};
  // ffmpeg applies options to the file that follows them, so the extras sit after the input and
  // before the output path to shape the output.
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(path.string());
  const ProcessResult result = run_process("ffmpeg", args);
  // A failed ASSERT returns from this helper only; the calling test goes on.
  ASSERT_TRUE(result.succeeded()) << result.standard_error;
}

}  // namespace nubo::testing
