// Start-up without a window: the environment step, the context thread and the
// hook that prepares the application data folder.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "core/paths.hpp"
#include "main/startup.hpp"
#include "test_support.hpp"

namespace nubo {
namespace {

namespace fs = std::filesystem;

TEST(SetupHook, CreatesTheDataFolderWithParentsAndWritesNothingElse) {
  testing::FakeHome home;
  AppState state;
  ASSERT_FALSE(fs::exists(home.path() / ".local"));
  setup_hook(state);
  const fs::path folder = app_data_dir();
  ASSERT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(fs::is_empty(folder));
  // A second start finds it and succeeds.
  EXPECT_NO_THROW(setup_hook(state));
  EXPECT_FALSE(state.db->lock()->has_value());
}

TEST(SetupHook, ReportsAFolderThatCannotBeCreated) {
  testing::FakeHome home;
  fs::create_directories(home.path() / ".local");
  std::ofstream(home.path() / ".local/share") << "a file where a folder belongs";
  AppState state;
  try {
    setup_hook(state);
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

TEST(ApplicationContext, DescribesTheOneWindow) {
  const ApplicationContext context = build_context_on_own_thread();
  EXPECT_EQ(context.identity.product_name, "Nubo");
  EXPECT_EQ(context.identity.version, "0.4.4");
  EXPECT_EQ(context.identity.identifier, "com.tombrefi.nubo");
  ASSERT_EQ(context.windows.size(), 1u);
  const WindowConfig& window = context.windows[0];
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.url, "index.html");
  EXPECT_EQ(window.title, "Nubo");
  EXPECT_EQ(std::pair(window.width, window.height), std::pair(1024, 600));
  EXPECT_EQ(std::pair(window.min_width, window.min_height), std::pair(777, 444));
}

}  // namespace
}  // namespace nubo
