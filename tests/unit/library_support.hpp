#pragma once
// A temporary library with an open database behind the real command table,
// for tests that call commands through the dispatcher and look at the rows.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/task_pool.hpp"
#include "main/dispatcher.hpp"
#include "test_support.hpp"

namespace nubo::testing {

class LibraryTest : public ::testing::Test {
 protected:
  LibraryTest();

  const std::filesystem::path& library() const noexcept { return library_.path(); }

  // Calls a command the way the page does.
  Reply call(const std::string& name, const Json& args = Json::object());
  // The reply value of a call that must succeed.
  Json ok(const std::string& name, const Json& args = Json::object());
  // The error text of a call that must fail.
  std::string error(const std::string& name, const Json& args = Json::object());

  // Plain SQL on the shared connection, for rows other domains' commands make.
  void sql(const std::string& statement);
  // The first column of the first row as text, null when NULL or no row.
  std::optional<std::string> text_of(const std::string& query);
  std::int64_t count_of(const std::string& query);

  // A project row made with plain SQL; answers its id.
  std::string insert_project(const std::string& name);

  // Closes the database, so that the slot is empty again.
  void close_database();

 private:
  TempDir library_;
  AppState state_;
  RecordingApp app_;
  TaskPool pool_{1};
  CommandRegistry registry_;
  Dispatcher dispatcher_;
};

}  // namespace nubo::testing
