#pragma once
// A real library in a temporary folder: <temp>/Nubo with its projects folder
// and its database opened into a shared slot, with plain-SQL helpers for the
// rows other commands would create.

#include <filesystem>
#include <optional>
#include <string>

#include "contract/app_state.hpp"
#include "database/open_database.hpp"
#include "support/test_support.hpp"

namespace nubo::testing {

class Library {
 public:
  Library() {
    std::filesystem::create_directories(root_ / "projects");
    auto slot = state_.db->lock();
    put_library(state_, slot, db::open_database(db_path_));
  }

  AppState& state() { return state_; }
  // The temporary folder that holds the library.
  const TempDir& temp() const { return dir_; }
  const std::filesystem::path& root() const { return root_; }
  const std::filesystem::path& db_path() const { return db_path_; }

  // Runs `sql` with text parameters on the shared connection.
  template <class... Values>
  void exec(const std::string& sql, const Values&... values) {
    with_database(state_, [&](db::DatabaseHandle& database) { database.conn.prepare(sql).bind_all(values...).run(); });
  }

  // Runs statements without parameters on the shared connection.
  void execute(const std::string& statements) {
    with_database(state_, [&](db::DatabaseHandle& database) { database.conn.execute(statements); });
  }

  // Column 0 of the first row as text; nullopt for NULL or no row.
  template <class... Values>
  std::optional<std::string> optional_text(const std::string& sql, const Values&... values) {
    return with_database(state_, [&](db::DatabaseHandle& database) -> std::optional<std::string> {
      db::Statement statement = database.conn.prepare(sql);
      statement.bind_all(values...);
      if (!statement.step() || sqlite3_column_type(statement.raw(), 0) == SQLITE_NULL) return std::nullopt;
      return std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement.raw(), 0)));
    });
  }

  // The first column of the first row as text ("<null>" for NULL, "<none>" for no row).
  template <class... Values>
  std::string scalar(const std::string& sql, const Values&... values) {
    return with_database(state_, [&](db::DatabaseHandle& database) -> std::string {
      db::Statement statement = database.conn.prepare(sql);
      statement.bind_all(values...);
      if (!statement.step()) return "<none>";
      if (sqlite3_column_type(statement.raw(), 0) == SQLITE_NULL) return "<null>";
      return reinterpret_cast<const char*>(sqlite3_column_text(statement.raw(), 0));
    });
  }

  // Column 0 of the first row as an integer.
  std::int64_t count(const std::string& sql) {
    return with_database(state_, [&](db::DatabaseHandle& database) {
      db::Statement statement = database.conn.prepare(sql);
      statement.step();
      return statement.int64(0);
    });
  }

  void add_project(const std::string& id, const std::string& folder) {
    exec("INSERT INTO projects (id, name, type, folder_path, created_date, modified_date) "
         "VALUES (?1, 'Project ' || ?1, 'ep', ?2, '2024-01-01T00:00:00+00:00', '2024-01-01T00:00:00+00:00')",
         id, folder);
  }

  // A "single" project named `name` with its folder at `folder`.
  void add_single_project(const std::string& id, const std::string& name, const std::string& folder) {
    exec("INSERT INTO projects (id, name, type, folder_path, created_date, modified_date) "
         "VALUES (?1, ?2, 'single', ?3, '2024-01-01T00:00:00+00:00', '2024-01-01T00:00:00+00:00')",
         id, name, folder);
  }

  void add_track(const std::string& id, const std::string& project_id, const std::string& title) {
    exec("INSERT INTO tracks (id, project_id, title, created_date, modified_date) "
         "VALUES (?1, ?2, ?3, '2024-01-01T00:00:00+00:00', '2024-01-01T00:00:00+00:00')",
         id, project_id, title);
  }

  // A files row of `type` for `path`, owned by a track or a project.
  void add_file(const std::string& id, const std::string& path, const std::string& type,
                const std::optional<std::string>& track_id, const std::optional<std::string>& project_id) {
    exec("INSERT INTO files (id, track_id, project_id, filename, original_filename, file_path, file_type, "
         "created_date) VALUES (?1, ?2, ?3, 'f', 'f', ?4, ?5, '2024-01-01T00:00:00+00:00')",
         id, track_id, project_id, path, type);
  }

  // Empties the database slot, as before init_database.
  void close() {
    auto slot = state_.db->lock();
    put_library(state_, slot, std::nullopt);
  }

 private:
  TempDir dir_;
  std::filesystem::path root_ = dir_.path() / "Nubo";
  std::filesystem::path db_path_ = root_ / ".nubo.db";
  AppState state_;
};

}  // namespace nubo::testing
