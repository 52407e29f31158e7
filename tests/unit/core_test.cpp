// Shared helpers: stored times, record ids, OS error texts, the user's folders.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <regex>
#include <fstream>
#include <optional>
#include <set>
#include <atomic>
#include <thread>

#include "core/clock.hpp"
#include "core/errors.hpp"
#include "core/file_io.hpp"
#include "core/json_read.hpp"
#include "core/ids.hpp"
#include "core/os_error.hpp"
#include "core/paths.hpp"
#include "core/unfinished_work.hpp"
#include "core/user_folders.hpp"
#include "support/test_support.hpp"

namespace nubo {
namespace {

using namespace std::chrono;

// The fraction grows by groups of three digits: 120 milliseconds give .120 and 123400 microseconds
// give .123400, trailing zeros kept, while a whole second gets no fraction at all.
TEST(Rfc3339, FractionHasTheFewestOfThreeSixOrNineDigits) {
  const SystemTime base = sys_days{year{2024} / 3 / 5} + hours{7} + minutes{8} + seconds{9};
  const struct {
    nanoseconds extra;
    const char* expected;
  } cases[] = {
      {nanoseconds{0}, "2024-03-05T07:08:09+00:00"},
      {milliseconds{120}, "2024-03-05T07:08:09.120+00:00"},
      {microseconds{1}, "2024-03-05T07:08:09.000001+00:00"},
      {microseconds{123400}, "2024-03-05T07:08:09.123400+00:00"},
      {nanoseconds{5}, "2024-03-05T07:08:09.000000005+00:00"},
      {nanoseconds{999'999'999}, "2024-03-05T07:08:09.999999999+00:00"},
  };
  for (const auto& c : cases) {
    // The sum counts in nanoseconds, so it is cast to the system clock's own duration first. The
    // last two rows need a clock that ticks in nanoseconds; a coarser one would cut their digits.
    EXPECT_EQ(to_rfc3339(time_point_cast<system_clock::duration>(base + c.extra)), c.expected);
  }
}

TEST(Rfc3339, NowIsUtcWithOffsetNeverZ) {
  const std::string now = now_rfc3339();
  // The current time may land on any of the four widths, so the pattern accepts them all.
  // regex_match has to cover the whole text, which rules out a trailing Z.
  EXPECT_TRUE(std::regex_match(now, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00)"))) << now;
}

TEST(RecordIds, AreDistinctVersionFourUuids) {
  // The fixed 4 is the version digit; [89ab] is the variant digit, whose top two bits are 10.
  const std::regex shape("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string id = new_id();
    ASSERT_TRUE(std::regex_match(id, shape)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 200u);
}

TEST(OsErrorText, AppendsTheCode) {
  EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(std::make_error_code(std::errc::permission_denied)), "Permission denied (os error 13)");
}

TEST(UserFolders, FollowTheEnvironment) {
  testing::FakeHome home;
  const auto& h = home.path();
  EXPECT_EQ(app_data_dir(), h / ".local/share/com.tombrefi.nubo");
  EXPECT_EQ(app_local_data_dir(), h / ".local/state/com.tombrefi.nubo");
  EXPECT_EQ(documents_dir(), h / "Documents");
  {
    testing::ScopedEnv data("XDG_DATA_HOME", (h / "data").string());
    // The XDG rules count only absolute paths, so this value is passed over and the default under
    // the home is used.
    testing::ScopedEnv state("XDG_STATE_HOME", "relative/ignored");
    EXPECT_EQ(app_data_dir(), h / "data/com.tombrefi.nubo");
    EXPECT_EQ(app_local_data_dir(), h / ".local/state/com.tombrefi.nubo");
  }
  std::filesystem::create_directories(h / ".config");
  {
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // for the next read. documents_dir already answered Documents above; answering Papiers now
    // shows that it reads the file again.
    std::ofstream(h / ".config/user-dirs.dirs") << "# written by xdg-user-dirs\nXDG_DOCUMENTS_DIR=\"$HOME/Papiers\"\n";
  }
  EXPECT_EQ(documents_dir(), h / "Papiers");
}

// A documents folder outside home would widen the file operations' reach to
// wherever it names, so only one inside home counts.
TEST(UserFolders, DocumentsCountOnlyInsideHome) {
  testing::FakeHome home;
  const auto& h = home.path();
  const testing::TempDir elsewhere;
  std::filesystem::create_directories(h / ".config");
  std::filesystem::create_symlink(elsewhere.path(), h / "Docs-link");
  // The last two values begin with $HOME as text, so comparing prefixes would let them in; the
  // path has to be resolved first. The home itself counts as inside.
  const struct {
    const char* value;
    std::filesystem::path documents;
  } cases[] = {
      {"$HOME/Papiers", h / "Papiers"},
      {"$HOME", h},
      {"/", h / "Documents"},
      {"/etc", h / "Documents"},
      {"$HOME/../neighbour", h / "Documents"},
      {"$HOME/Docs-link", h / "Documents"},  // inside as written, outside once the link is followed
  };
  for (const auto& c : cases) {
    std::ofstream(h / ".config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"" << c.value << "\"\n";
    EXPECT_EQ(documents_dir(), c.documents) << c.value;
  }
  std::ofstream(h / ".config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"/\"\n";
  EXPECT_FALSE(within_user_folders("/etc/passwd"));
  EXPECT_FALSE(within_user_folders(elsewhere.path() / "a.txt"));
  EXPECT_TRUE(within_user_folders(h / "a.txt"));
}

TEST(UserFolders, MissingHomeIsAClearError) {
  testing::ScopedEnv home("HOME", std::nullopt);
  EXPECT_THROW(app_data_dir(), CommandError);
}

}  // namespace
TEST(JsonDepth, NestingBeyondTheLimitIsNamedBeforeParsing) {
  const auto nested = [](std::size_t levels, char open, char close) {
    return std::string(levels, open) + std::string(levels, close);
  };
  const std::string fault = "nesting deeper than 256 levels";
  // 256 levels pass and 257 are the first refused; an empty text means no fault. Depth is all that
  // is judged, so the row with stray closers passes although it is not valid JSON.
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {nested(256, '[', ']'), ""},
      {nested(257, '[', ']'), fault},
      {"{\"a\":" + nested(100000, '[', ']') + "}", fault},
      {"[\"" + std::string(1000, '[') + "\"]", ""},          // brackets inside a text do not count
      {"[\"\\\"" + std::string(1000, '{') + "\"]", ""},     // nor after an escaped quote
      {std::string(300, ']') + nested(10, '{', '}'), ""},  // stray closers never go below zero
  };
  for (const auto& c : cases) EXPECT_EQ(json_depth_fault(c.text), c.expected) << c.text.substr(0, 40);
}

TEST(RegularFiles, PipesAndDevicesAreRefusedWithoutWaiting) {
  const testing::TempDir dir;
  const std::filesystem::path pipe = dir.path() / "pipe";
  // Opening a pipe for reading normally blocks until a writer comes, and /dev/zero never ends, so
  // a reader that skipped the check on the kind of file would hang this test.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const auto error_of = [](const std::filesystem::path& path) {
    try {
      read_whole_file(path);
    } catch (const CommandError& error) {
      return std::string(error.what());
    }
    return std::string("read");
  };
  EXPECT_EQ(error_of(pipe), "not a regular file");
  EXPECT_EQ(error_of("/dev/zero"), "not a regular file");
  EXPECT_EQ(error_of(dir.path()), "Is a directory (os error 21)");
  EXPECT_EQ(error_of(dir.path() / "none"), "No such file or directory (os error 2)");
  std::ofstream(dir.path() / "plain") << "bytes";
  EXPECT_EQ(read_whole_file(dir.path() / "plain"), "bytes");
}

TEST(UnfinishedWork, TheEndWaitsForTheLastShareAndNoLongerThanItsLimit) {
  using namespace std::chrono_literals;
  UnfinishedWork work;
  EXPECT_TRUE(work.wait_for_all(0ms)) << "nothing running: no wait";

  // Held in an optional so the thread below can give it back with reset() at a moment of its
  // choosing.
  std::optional<UnfinishedWork::Share> first(work.begin());
  UnfinishedWork::Share second = work.begin();
  {
    // A moved share is still one piece of work, given back once.
    UnfinishedWork::Share moved(std::move(second));
    EXPECT_FALSE(work.wait_for_all(20ms)) << "two pieces running: the limit ends the wait";
  }
  EXPECT_FALSE(work.wait_for_all(20ms)) << "the first piece still runs";

  std::atomic<bool> ended{false};
  std::thread piece([&] {
    std::this_thread::sleep_for(100ms);
    // Set before the share is given back, so a wait that returned too early would find it false.
    ended = true;
    first.reset();
  });
  EXPECT_TRUE(work.wait_for_all(10s));
  EXPECT_TRUE(ended) << "the wait ended only with the last share";
  piece.join();

  // A share given back after its source is gone touches nothing freed.
  std::optional<UnfinishedWork> gone(std::in_place);
  // The share is destroyed at the closing brace, after gone has ended; a bad access then would
  // show as a crash or in a memory checker, not as a failed expectation.
  UnfinishedWork::Share outliving = gone->begin();
  gone.reset();
}

}  // namespace nubo
