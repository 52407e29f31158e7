#pragma once
// The library fixture with the few helpers the address-book and task tests
// share: calls without arguments, counts, plain project rows, closing the
// database.

#include "core/ids.hpp"
#include "support/library_fixture.hpp"

namespace nubo::testing {

class AddressBookTest : public LibraryTest {
 protected:
  using LibraryTest::error;
  using LibraryTest::ok;
  Json ok(const std::string& name) { return LibraryTest::ok(name, Json::object()); }
  std::string error(const std::string& name) { return LibraryTest::error(name, Json::object()); }

  const std::filesystem::path& library() const noexcept { return library_; }

  // Column 0 of the first row as text; nullopt for NULL or no row.
  std::optional<std::string> text_of(const std::string& query) { return scalar(query); }

  std::int64_t count_of(const std::string& query) {
    return with_database(state_, [&](db::DatabaseHandle& database) {
      db::Statement statement = database.conn.prepare(query);
      statement.step();
      return statement.int64(0);
    });
  }

  // A project row made with plain SQL, so these tests need no project command.
  std::string insert_project(const std::string& name) {
    const std::string id = new_id();
    with_database(state_, [&](db::DatabaseHandle& database) {
      database.conn
          .prepare(
              "INSERT INTO projects (id, name, type, folder_path, created_date, modified_date) "
              "VALUES (?1, ?2, 'single', ?3, '2024-01-01T00:00:00+00:00', '2024-01-01T00:00:00+00:00')")
          .bind_all(id, name, (library_ / "projects" / name).string())
          .run();
    });
    return id;
  }

  // Empties the database slot, as before init_database.
  void close_database() { state_.db->lock()->reset(); }
};

}  // namespace nubo::testing
