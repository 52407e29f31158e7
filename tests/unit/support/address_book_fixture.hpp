#pragma once
// The library fixture with the few helpers the address-book and task tests
// share: calls without arguments, counts, plain project rows, closing the
// database.

#include "core/ids.hpp"
#include "support/library_fixture.hpp"

namespace nubo::testing {

class AddressBookTest : public LibraryTest {
 protected:
  // A stored time long past, set by hand so that a change is seen to stamp the row anew.
  static constexpr const char* kOld = "2000-01-01T00:00:00+00:00";

  using LibraryTest::error;
  using LibraryTest::ok;
  Json ok(const std::string& name) { return LibraryTest::ok(name, Json::object()); }
  std::string error(const std::string& name) { return LibraryTest::error(name, Json::object()); }

  const std::filesystem::path& library() const noexcept { return library_; }

  // Column 0 of the first row as text; nullopt for NULL or no row.
  std::optional<std::string> text_of(const std::string& query) { return scalar(query); }

  std::int64_t count_of(const std::string& query) { return library_db_.count(query); }

  // A project row made with plain SQL, so these tests need no project command.
  std::string insert_project(const std::string& name) {
    const std::string id = new_id();
    library_db_.add_single_project(id, name, (library_ / "projects" / name).string());
    return id;
  }

  // Empties the database slot, as before init_database.
  void close_database() { library_db_.close(); }
};

}  // namespace nubo::testing
