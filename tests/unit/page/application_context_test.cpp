// The application context, built on its own thread around the stored page.

#include <gtest/gtest.h>

#include <utility>

#include "startup/startup.hpp"

namespace nubo {
namespace {

// The page is not opened here; the returned context is compared with fixed values, so a changed
// name, version or size must be changed here too.
TEST(ApplicationContext, DescribesTheOneWindow) {
  const ApplicationContext context = build_context_on_own_thread();
  EXPECT_EQ(context.identity.product_name, "Nubo");
  EXPECT_EQ(context.identity.version, "0.4.4");
  EXPECT_EQ(context.identity.identifier, "com.tombrefi.nubo");
  // ASSERT ends the test on a wrong count, so windows[0] is not read from an empty list.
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
