#pragma once
// A real library database in a temporary folder, opened into the shared slot,
// with plain-SQL helpers for the rows other commands would create.

#include <filesystem>
#include <future>
#include <string>

#include "contract/dispatcher.hpp"
#include "core/task_pool.hpp"
#include "database/open_database.hpp"
#include "test_support.hpp"

namespace nubo::testing {

class Library {
 public:
  Library() : db_path_(dir_.path() / ".nubo.db") { state_.db->lock()->emplace(db::open_database(db_path_)); }

  AppState& state() { return state_; }
  const std::filesystem::path& root() const { return dir_.path(); }
  const std::filesystem::path& db_path() const { return db_path_; }

  // Runs `sql` with text parameters on the shared connection.
  template <class... Values>
  void exec(const std::string& sql, const Values&... values) {
    auto guard = state_.db->lock();
    (*guard)->conn.prepare(sql).bind_all(values...).run();
  }

  // The first column of the first row as text ("<null>" for NULL, "<none>" for no row).
  template <class... Values>
  std::string scalar(const std::string& sql, const Values&... values) {
    auto guard = state_.db->lock();
    auto statement = (*guard)->conn.prepare(sql);
    statement.bind_all(values...);
    if (!statement.step()) return "<none>";
    if (sqlite3_column_type(statement.raw(), 0) == SQLITE_NULL) return "<null>";
    return reinterpret_cast<const char*>(sqlite3_column_text(statement.raw(), 0));
  }

  void add_project(const std::string& id, const std::string& folder) {
    exec("INSERT INTO projects (id, name, type, folder_path, created_date, modified_date) "
         "VALUES (?1, 'Project ' || ?1, 'ep', ?2, '2024-01-01T00:00:00+00:00', '2024-01-01T00:00:00+00:00')",
         id, folder);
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

 private:
  TempDir dir_;
  std::filesystem::path db_path_;
  AppState state_;
};

// Calls a command through the dispatcher and waits for its answer.
inline Reply call_command(Dispatcher& dispatcher, const std::string& name, const Json& args) {
  std::promise<Reply> answer;
  auto future = answer.get_future();
  if (!dispatcher.dispatch(name, args, [&answer](Reply reply) { answer.set_value(std::move(reply)); })) {
    return Reply{false, command_not_found_text(name)};
  }
  return future.get();
}

}  // namespace nubo::testing
