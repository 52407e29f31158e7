/*
 * Gives tests a library database in a temporary folder, reached both through the full command
 * registry and through plain SQL on the same state. Replies are awaited before a call returns, so
 * a following query sees what the command had stored by then. The database can also be closed
 * midway to test commands without one.
 */
#include "library_support.hpp"

#include <future>

#include "core/ids.hpp"
#include "database/open_database.hpp"
#include "main/registration.hpp"

namespace nubo::testing {

LibraryTest::LibraryTest()
    : registry_(build_command_registry()), dispatcher_(registry_, state_, app_, pool_) {
  state_.db->lock()->emplace(db::open_database(library_.path() / ".nubo.db"));
}

// Waiting on the future keeps the promise alive for the callback that refers to it. A rejected
// name is answered at once, as the callback would otherwise never be awaited successfully.
Reply LibraryTest::call(const std::string& name, const Json& args) {
  std::promise<Reply> answer;
  auto future = answer.get_future();
  if (!dispatcher_.dispatch(name, args, [&answer](Reply reply) { answer.set_value(std::move(reply)); })) {
    return Reply{false, command_not_found_text(name)};
  }
  return future.get();
}

Json LibraryTest::ok(const std::string& name, const Json& args) {
  const Reply reply = call(name, args);
  EXPECT_TRUE(reply.ok) << name << " " << args.dump() << " failed: " << reply.body;
  return reply.ok ? Json::parse(reply.body) : Json();
}

// An unexpected success records a failure and gives an empty string, so a result is not mistaken
// for an error text.
std::string LibraryTest::error(const std::string& name, const Json& args) {
  const Reply reply = call(name, args);
  EXPECT_FALSE(reply.ok) << name << " " << args.dump() << " answered " << reply.body;
  return reply.ok ? std::string() : reply.body;
}

void LibraryTest::sql(const std::string& statement) {
  with_database(state_, [&](db::DatabaseHandle& h) { h.conn.execute(statement); });
}

// A NULL and an absent row both give nullopt.
std::optional<std::string> LibraryTest::text_of(const std::string& query) {
  return with_database(state_, [&](db::DatabaseHandle& h) -> std::optional<std::string> {
    db::Statement statement = h.conn.prepare(query);
    if (!statement.step()) return std::nullopt;
    return statement.optional_text(0);
  });
}

// Needs a query that gives a row, such as a COUNT.
std::int64_t LibraryTest::count_of(const std::string& query) {
  return with_database(state_, [&](db::DatabaseHandle& h) {
    db::Statement statement = h.conn.prepare(query);
    statement.step();
    return statement.int64(0);
  });
}

// The name doubles as the last part of the stored folder path. Only the row is written here; a
// test that needs the directory must create it.
std::string LibraryTest::insert_project(const std::string& name) {
  const std::string id = new_id();
  with_database(state_, [&](db::DatabaseHandle& h) {
    h.conn
        .prepare(
            "INSERT INTO projects (id, name, type, folder_path, created_date, modified_date) "
            "VALUES (?1, ?2, 'single', ?3, '2024-01-01T00:00:00+00:00', '2024-01-01T00:00:00+00:00')")
        .bind_all(id, name, (library() / "projects" / name).string())
        .run();
  });
  return id;
}

// Empties the shared slot, so the SQL helpers cannot be used after this unless a database is put
// back.
void LibraryTest::close_database() { state_.db->lock()->reset(); }

}  // namespace nubo::testing
