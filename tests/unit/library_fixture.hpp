#pragma once
// A real library for command tests: a temporary folder with an open, migrated
// ".nubo.db" in the shared slot, and the program's own dispatcher over it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/task_pool.hpp"
#include "main/dispatcher.hpp"
#include "test_support.hpp"

namespace nubo::testing {

class LibraryFixture : public ::testing::Test {
 protected:
  LibraryFixture();

  // Calls a command through the dispatcher.
  Reply call(const std::string& name, const Json& args);
  // The parsed reply of a call that must succeed.
  Json call_ok(const std::string& name, const Json& args);
  // The error text of a call that must fail.
  std::string call_error(const std::string& name, const Json& args);

  // Runs SQL on the shared connection.
  void sql(const std::string& statements);
  // The first column of the first row, as text; empty optional when NULL or no row.
  std::optional<std::string> sql_text(const std::string& query);
  std::int64_t sql_count(const std::string& query);

  // A project row (plain SQL) whose folder lies in the library; returns its id.
  std::string add_project(const std::string& name);
  std::filesystem::path project_folder(const std::string& project_id);

  const std::filesystem::path& library() const { return dir_.path(); }

  TempDir dir_;
  AppState state_;
  RecordingApp app_;
  TaskPool pool_{1};
  CommandRegistry registry_;
  Dispatcher dispatcher_;
};

// A second of 440 Hz tone made by the real ffmpeg: WAV, 2 channels, 44100 Hz
// (or whatever `extra` arguments ask for, placed before the output path).
void make_tone(const std::filesystem::path& path, const std::vector<std::string>& extra = {"-ac", "2", "-ar", "44100"});

}  // namespace nubo::testing
