#pragma once
// A temporary library with an open database, reached through the real
// command table and dispatcher.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "core/user_folders.hpp"
#include "support/command_caller.hpp"
#include "support/library.hpp"

namespace nubo::testing {

// The library's temporary folder plays the user's home, so the files a test
// puts beside the library are the user's own; files elsewhere must be picked.
class LibraryTest : public ::testing::Test {
 protected:
  LibraryTest() { forget_picked_paths(); }
  ~LibraryTest() override { forget_picked_paths(); }

  // As if the user chose `path` in a native file dialog.
  static void pick(const std::filesystem::path& path) { remember_picked_path(path); }

  // The reply of one call, waited for.
  Reply call(const std::string& name, const Json& args) { return commands_.call(name, args); }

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
  void sql(const std::string& statements) { library_db_.execute(statements); }

  // Column 0 of the first row as text; nullopt for NULL or no row.
  std::optional<std::string> scalar(const std::string& query) { return library_db_.optional_text(query); }

  // A project in this library; returns its record.
  Json create_project(const std::string& name, const std::string& type = "single") {
    return ok("create_project", {{"name", name}, {"projectType", type}, {"libraryPath", library_.string()}});
  }

  Library library_db_;
  const TempDir& dir_ = library_db_.temp();
  ScopedEnv home_{"HOME", dir_.path().string()};
  const std::filesystem::path& library_ = library_db_.root();
  AppState& state_ = library_db_.state();
  CommandCaller commands_{state_};
  RecordingApp& app_ = commands_.app;
};

}  // namespace nubo::testing
