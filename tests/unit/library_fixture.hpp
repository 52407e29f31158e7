#pragma once
// A temporary library with an open database, reached through the real
// command table and dispatcher.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "contract/dispatcher.hpp"
#include "core/task_pool.hpp"
#include "database/open_database.hpp"
#include "startup/registration.hpp"
#include "test_support.hpp"

namespace nubo::testing {

class LibraryTest : public ::testing::Test {
 protected:
  LibraryTest() {
    std::filesystem::create_directories(library_ / "projects");
    state_.db->lock()->emplace(db::open_database(library_ / ".nubo.db"));
  }

  Reply call(const std::string& name, const Json& args) {
    Reply answer{false, "no answer"};
    if (!dispatcher_.dispatch(name, args, [&answer](Reply reply) { answer = std::move(reply); })) {
      return Reply{false, command_not_found_text(name)};
    }
    return answer;
  }

  // The value of a call that must succeed.
  Json ok(const std::string& name, const Json& args) {
    const Reply reply = call(name, args);
    EXPECT_TRUE(reply.ok) << name << " failed: " << reply.body;
    return reply.ok ? Json::parse(reply.body) : Json();
  }

  // The error text of a call that must fail.
  std::string error(const std::string& name, const Json& args) {
    const Reply reply = call(name, args);
    EXPECT_FALSE(reply.ok) << name << " succeeded: " << reply.body;
    return reply.ok ? std::string() : reply.body;
  }

  // Runs statements on the shared connection.
  void sql(const std::string& statements) {
    with_database(state_, [&](db::DatabaseHandle& database) { database.conn.execute(statements); });
  }

  // Column 0 of the first row as text; nullopt for NULL or no row.
  std::optional<std::string> scalar(const std::string& query) {
    return with_database(state_, [&](db::DatabaseHandle& database) -> std::optional<std::string> {
      db::Statement statement = database.conn.prepare(query);
      if (!statement.step() || sqlite3_column_type(statement.raw(), 0) == SQLITE_NULL) return std::nullopt;
      return std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement.raw(), 0)));
    });
  }

  // A project in this library; returns its record.
  Json create_project(const std::string& name, const std::string& type = "single") {
    return ok("create_project", {{"name", name}, {"projectType", type}, {"libraryPath", library_.string()}});
  }

  static void write_file(const std::filesystem::path& path, const std::string& content) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }

  static std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  TempDir dir_;
  std::filesystem::path library_ = dir_.path() / "Nubo";
  AppState state_;
  RecordingApp app_;
  TaskPool pool_{1};
  CommandRegistry registry_ = build_command_registry();
  Dispatcher dispatcher_{registry_, state_, app_, pool_};
};

}  // namespace nubo::testing
