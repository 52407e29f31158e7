// Start-up without a window: the environment step and the hook that prepares
// the application data folder.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <vector>

#include "core/paths.hpp"
#include "startup/startup.hpp"
#include "support/test_support.hpp"

namespace nubo {
namespace {

namespace fs = std::filesystem;

// The scheduler thread the hook starts outlives each test; so must its handle.
testing::RecordingApp& process_app() {
  static testing::RecordingApp app;
  return app;
}

TEST(SetupHook, CreatesTheDataFolderWithParentsAndWritesNothingElse) {
  testing::FakeHome home;
  AppState state;
  ASSERT_FALSE(fs::exists(home.path() / ".local"));
  setup_hook(state, process_app());
  const fs::path folder = app_data_dir();
  ASSERT_TRUE(fs::is_directory(folder));
  // No backups folder and no backup file before the first timed backup.
  EXPECT_TRUE(fs::is_empty(folder));
  // A second start finds it and succeeds.
  EXPECT_NO_THROW(setup_hook(state, process_app()));
  EXPECT_FALSE(state.db->lock()->has_value());
  EXPECT_TRUE(process_app().events().empty());
}

TEST(SetupHook, ClearsTheTemporaryFilesOfKilledWritersAndNothingElse) {
  testing::FakeHome home;
  const testing::TempDir library;
  const fs::path data = home.path() / ".local/share/com.tombrefi.nubo";
  const fs::path local = home.path() / ".local/state/com.tombrefi.nubo";
  fs::create_directories(data / "backups");
  fs::create_directories(local);
  fs::create_directories(library.path());
  std::ofstream(data / "config.json") << R"({"library_path": ")" << library.path().string()
                                      << R"(", "database_path": ")" << (library.path() / ".nubo.db").string()
                                      << R"(", "ffmpeg_path": null, "setup_complete": true})";
  const std::vector<fs::path> stale = {
      data / ".config.json.a1B2c3",          data / "backups/.nubo_backup.db.Zz09aa",
      data / "backups/.nubo_backup.db.Zz09aa-journal", local / ".tabs.json.qwerty",
      library.path() / "..nubo.db.Q1w2E3",   library.path() / "..nubo.db.Q1w2E3-wal",
  };
  const std::vector<fs::path> kept = {
      data / "config.json",
      data / ".config.json.bak",              // not six characters
      data / ".config.json.a1B2c3.old",       // more after the pattern
      data / "config.json.a1B2c3",            // no leading dot
      data / "backups/.nubo_backup.db.a-b_c.",  // not letters and digits
      library.path() / ".nubo.db.Q1w2E3",     // one dot short
      library.path() / "..nubo.db.Q1w2E3-notes",
  };
  for (const fs::path& path : stale) std::ofstream(path) << "left over";
  for (const fs::path& path : kept) {
    if (!fs::exists(path)) std::ofstream(path) << "the user's";
  }
  AppState state;
  setup_hook(state, process_app());
  for (const fs::path& path : stale) EXPECT_FALSE(fs::exists(path)) << path;
  for (const fs::path& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
}

TEST(SetupHook, HandsTheSchedulerItsOwnShareOfTheSlot) {
  testing::FakeHome home;
  AppState state;
  ASSERT_EQ(state.db.use_count(), 1);
  setup_hook(state, process_app());
  // The scheduler thread keeps the slot alive for the life of the process.
  EXPECT_EQ(state.db.use_count(), 2);
}

TEST(SetupHook, ReportsAFolderThatCannotBeCreated) {
  testing::FakeHome home;
  fs::create_directories(home.path() / ".local");
  std::ofstream(home.path() / ".local/share") << "a file where a folder belongs";
  AppState state;
  try {
    setup_hook(state, process_app());
    FAIL() << "expected an error";
  } catch (const CommandError& error) {
    EXPECT_STREQ(error.what(), "Not a directory (os error 20)");
  }
}

TEST(PathVariable, IsKeptAndNeverCreated) {
  {
    testing::ScopedEnv path("PATH", std::nullopt);
    repair_path_variable();
    EXPECT_EQ(std::getenv("PATH"), nullptr);
  }
  testing::ScopedEnv path("PATH", "/usr/bin:/bin");
  repair_path_variable();
  EXPECT_STREQ(std::getenv("PATH"), "/usr/bin:/bin");
}

}  // namespace
}  // namespace nubo
