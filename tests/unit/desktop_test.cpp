// Tab state, opening paths with the desktop's default programs, and quitting,
// through the dispatcher.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <future>
#include <thread>

#include "commands/system/tab_state.hpp"
#include "core/paths.hpp"
#include "support/command_caller.hpp"

namespace nubo {
namespace {

namespace fs = std::filesystem;
using testing::folder_entries;
using testing::read_file;
using testing::write_file;

// home_ is built before commands_, so the commands start with the home already replaced, and it
// outlives them. GoogleTest makes a new object for each test, so the members are fresh each time.
class DesktopCommands : public ::testing::Test {
 protected:
  Reply call(const std::string& name, const Json& args = Json::object()) { return commands_.call(name, args); }
  fs::path tabs_file() const { return home_.path() / ".local/state/com.tombrefi.nubo/tabs.json"; }

  testing::FakeHome home_;
  testing::CommandCaller commands_;
};

TEST_F(DesktopCommands, LoadBeforeAnySaveIsNull) {
  const Reply reply = call("load_tabs_state");
  EXPECT_TRUE(reply.ok);
  // No file yet is a normal start, not an error: the body is JSON null, and loading creates no
  // folder.
  EXPECT_EQ(reply.body, "null");
  EXPECT_FALSE(fs::exists(home_.path() / ".local"));
}

TEST_F(DesktopCommands, TabsRoundTripByteForByte) {
  const std::string long_text(3 << 20, 'x');
  // The rows are texts that a conversion on the way would spoil. The NUL row gives its length, 6 +
  // 1 + 5 = 12 bytes, because a literal alone would end at the NUL.
  const struct {
    const char* description;
    std::string tabs;
  } cases[] = {
      {"the page's JSON", R"({"tabs":[{"id":"dashboard","title":"Dashboard"}],"active":"dashboard"})"},
      {"text that is not JSON", "{not json at all"},
      {"the empty text", ""},
      {"line ends of every kind, no end added", "a\nb\r\nc\r"},
      {"letters beyond ASCII", "Projekt \xC3\xBC \xF0\x9F\x8E\xB5 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"},
      {"a NUL inside", std::string("before\0after", 12)},
      {"three megabytes", long_text},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    const Reply saved = call("save_tabs_state", {{"tabs", c.tabs}});
    ASSERT_TRUE(saved.ok) << saved.body;
    EXPECT_EQ(saved.body, "null");
    // The file holds the text itself, without JSON quoting; the quoting is added in the reply. An
    // empty text thus loads as "" and stays distinct from the null of a missing file.
    EXPECT_EQ(read_file(tabs_file()), c.tabs);
    const Reply loaded = call("load_tabs_state");
    ASSERT_TRUE(loaded.ok) << loaded.body;
    EXPECT_EQ(Json::parse(loaded.body), Json(c.tabs));
  }
  // Each save replaced the file whole and left nothing else behind.
  EXPECT_EQ(folder_entries(tabs_file().parent_path()), std::vector<std::string>{"tabs.json"});
}

TEST_F(DesktopCommands, SaveFollowsTheStateFolderOfTheEnvironment) {
  const testing::TempDir state_home;
  // Neither deep nor er exists, so the save has to create the whole chain of folders.
  const testing::ScopedEnv xdg("XDG_STATE_HOME", (state_home.path() / "deep/er").string());
  ASSERT_TRUE(call("save_tabs_state", {{"tabs", "[]"}}).ok);
  EXPECT_EQ(read_file(state_home.path() / "deep/er/com.tombrefi.nubo/tabs.json"), "[]");
  EXPECT_FALSE(fs::exists(tabs_file()));
}

TEST_F(DesktopCommands, LoadReportsWhatCannotBeRead) {
  // The byte rows break UTF-8 in different ways: FF occurs in no sequence, C0 AF spells a one-byte
  // character in two bytes, ED A0 80 encodes U+D800, and E2 82 lacks its third byte. A JSON reply
  // is UTF-8 text and cannot carry such bytes, so the load fails.
  const struct {
    const char* description;
    std::function<void(const fs::path&)> arrange;
    const char* expected;
  } cases[] = {
      {"a folder named tabs.json", [](const fs::path& file) { fs::create_directories(file); },
       "Is a directory (os error 21)"},
      {"a stray byte", [](const fs::path& file) { write_file(file, "[\"tab\xff\"]"); },
       "stream did not contain valid UTF-8"},
      {"an overlong slash", [](const fs::path& file) { write_file(file, "\xC0\xAF"); },
       "stream did not contain valid UTF-8"},
      {"an encoded surrogate", [](const fs::path& file) { write_file(file, "\xED\xA0\x80"); },
       "stream did not contain valid UTF-8"},
      {"a sequence cut short at the end", [](const fs::path& file) { write_file(file, "ok \xE2\x82"); },
       "stream did not contain valid UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    // remove_all because the first row leaves a folder at this path, where the next could not
    // write a file.
    fs::remove_all(tabs_file());
    c.arrange(tabs_file());
    const Reply reply = call("load_tabs_state");
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.body, c.expected);
  }
}

TEST_F(DesktopCommands, AFailedSaveKeepsTheEarlierFile) {
  ASSERT_TRUE(call("save_tabs_state", {{"tabs", "earlier"}}).ok);

  // The write runs out of room halfway: the earlier text must survive whole.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit previous{};
  getrlimit(RLIMIT_FSIZE, &previous);
  rlimit small = previous;
  // Lowers the soft limit alone; a lowered hard limit could not be raised again without
  // privileges. Writing 256 KiB under a limit of 64 KiB fails partway, and with SIGXFSZ ignored
  // the write returns an error instead of the signal ending the process.
  small.rlim_cur = 64 * 1024;
  setrlimit(RLIMIT_FSIZE, &small);
  const Reply too_big = call("save_tabs_state", {{"tabs", std::string(256 * 1024, 'y')}});
  // Restored before the checks, since the limit covers the whole process and its later writes too.
  setrlimit(RLIMIT_FSIZE, &previous);
  EXPECT_FALSE(too_big.ok);
  EXPECT_EQ(too_big.body, "File too large (os error 27)");
  const std::string kept = read_file(tabs_file());
  // 7 is the length of "earlier". The size and a short prefix are compared so that a failure does
  // not print a long run of text.
  EXPECT_EQ(kept.size(), 7u);
  EXPECT_EQ(kept.substr(0, 32), "earlier");
  EXPECT_EQ(folder_entries(tabs_file().parent_path()), std::vector<std::string>{"tabs.json"});

  fs::remove(tabs_file());
  // A folder with content stands where the file should go, so the replacement fails; the content
  // must survive and no half-made file may stay beside it.
  fs::create_directories(tabs_file() / "inside");
  const Reply onto_folder = call("save_tabs_state", {{"tabs", "x"}});
  EXPECT_FALSE(onto_folder.ok);
  EXPECT_EQ(onto_folder.body, "Is a directory (os error 21)");
  EXPECT_TRUE(fs::is_directory(tabs_file() / "inside"));
  EXPECT_EQ(folder_entries(tabs_file().parent_path()), std::vector<std::string>{"tabs.json"});
}

TEST_F(DesktopCommands, SaveReportsAFolderThatCannotBeMade) {
  write_file(home_.path() / ".local/state", "a file where a folder belongs");
  const Reply reply = call("save_tabs_state", {{"tabs", "[]"}});
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.body, "Not a directory (os error 20)");
}

TEST_F(DesktopCommands, WithoutAHomeTheFolderHasNoPath) {
  const testing::ScopedEnv no_home("HOME", std::nullopt);
  for (const auto& [name, args] : {std::pair<std::string, Json>{"load_tabs_state", Json::object()},
                                   std::pair<std::string, Json>{"save_tabs_state", {{"tabs", "[]"}}}}) {
    const Reply reply = call(name, args);
    EXPECT_FALSE(reply.ok) << name;
    EXPECT_EQ(reply.body, "unknown path") << name;
  }
}

TEST_F(DesktopCommands, ArgumentsAreCheckedBeforeTheBodyRuns) {
  const struct {
    const char* command;
    Json args;
    const char* expected;
  } cases[] = {
      {"save_tabs_state", Json::object(),
       "invalid args `tabs` for command `save_tabs_state`: command save_tabs_state missing required key tabs"},
      {"save_tabs_state", {{"tabs", Json::array()}},
       "invalid args `tabs` for command `save_tabs_state`: invalid type: sequence, expected a string"},
      {"save_tabs_state", {{"tabs", nullptr}},
       "invalid args `tabs` for command `save_tabs_state`: invalid type: null, expected a string"},
      {"open_file", Json::object(),
       "invalid args `filePath` for command `open_file`: command open_file missing required key filePath"},
      {"open_file", {{"filePath", 5}},
       "invalid args `filePath` for command `open_file`: invalid type: integer `5`, expected a string"},
  };
  for (const auto& c : cases) {
    const Reply reply = call(c.command, c.args);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.body, c.expected);
  }
  // No folder was made, so save_tabs_state did not start its work for any of the rejected
  // arguments.
  EXPECT_FALSE(fs::exists(home_.path() / ".local"));
}

TEST_F(DesktopCommands, QuitEndsWithCodeZeroAndNeverAnswers) {
  bool answered = false;
  try {
    // Dispatched directly with a callback so that an answer would be noticed. RecordingApp throws
    // ExitCalled where the real program would end, which lets the test go on and read the exit
    // code.
    commands_.dispatcher().dispatch("quit_application", Json::object(), [&answered](Reply) { answered = true; });
    FAIL() << "quit_application returned";
  } catch (const testing::RecordingApp::ExitCalled& exit) {
    EXPECT_EQ(exit.code, 0);
  }
  EXPECT_FALSE(answered);
}

// open_file runs in a child process: GIO reads the desktop's folders once per
// process, and each case brings its own.
struct OpenOutcome {
  Reply reply;
  std::string standard_output;
};

// Returns what open_file replied and printed in the child. The environment changes stay there and
// do not reach the other tests. The reply's text travels by file and its ok flag by exit status,
// so a crash counts as a failed reply.
OpenOutcome open_in_child(const fs::path& desktop_root, const std::string& file_path) {
  const fs::path output = desktop_root / "stdout.txt";
  const fs::path reply_file = desktop_root / "reply.txt";
  const pid_t child = fork();
  if (child == 0) {
    setenv("HOME", (desktop_root / "home").c_str(), 1);
    setenv("XDG_DATA_HOME", (desktop_root / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (desktop_root / "config").c_str(), 1);
    setenv("XDG_DATA_DIRS", (desktop_root / "system").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (desktop_root / "system").c_str(), 1);
    // Keeps GIO away from the session bus of whoever runs the tests.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, STDOUT_FILENO);
    testing::CommandCaller commands;
    const Reply reply = commands.call("open_file", {{"filePath", file_path}});
    std::ofstream(reply_file) << reply.body;
    // _exit does not flush stdio buffers, so the printed line could be lost without this. _exit
    // itself skips the exit handlers the child inherited from the test program.
    std::fflush(stdout);
    ::_exit(reply.ok ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return {Reply{WIFEXITED(status) && WEXITSTATUS(status) == 0, read_file(reply_file)}, read_file(output)};
}

// A desktop where folders open with a recorder that writes the path it was given.
fs::path desktop_with_folder_handler(const fs::path& root) {
  const fs::path recorder = root / "recorder.sh";
  fs::create_directories(root);
  // The script writes to opened.tmp and then renames it, so a test waiting for opened does not
  // read a half-written path.
  testing::write_program(recorder, "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/opened.tmp\"\n"
                                   "mv \"$(dirname \"$0\")/opened.tmp\" \"$(dirname \"$0\")/opened\"\n");
  // The data and config folders used here are the ones open_in_child names in the environment. %f
  // is replaced by one local path, passed as a single argument.
  write_file(root / "data/applications/nubo-test-recorder.desktop",
              "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + recorder.string() +
                  " %f\nMimeType=inode/directory;\n");
  write_file(root / "config/mimeapps.list", "[Default Applications]\ninode/directory=nubo-test-recorder.desktop\n");
  fs::create_directories(root / "system");
  fs::create_directories(root / "home");
  return root / "opened";
}

TEST(OpenFile, StartsTheDefaultProgramWithThePathUntouched) {
  const testing::TempDir root;
  const fs::path opened = desktop_with_folder_handler(root.path());
  // Shell syntax in the name runs nothing: no shell sits between us and the program.
  const fs::path folder = root.path() / "My Project $(touch ran-in-shell); touch ran-too";
  fs::create_directories(folder);

  const OpenOutcome outcome = open_in_child(root.path(), folder.string());
  EXPECT_TRUE(outcome.reply.ok) << outcome.reply.body;
  EXPECT_EQ(outcome.reply.body, "null");
  EXPECT_EQ(outcome.standard_output, "Opening file: " + folder.string() + "\n");

  // The reply does not wait for the program to finish, so the file is looked for up to ten
  // seconds; on timeout the comparison below fails.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!fs::exists(opened) && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(read_file(opened), folder.string());
  EXPECT_FALSE(fs::exists(root.path() / "ran-in-shell"));
  EXPECT_FALSE(fs::exists("ran-too"));
}

TEST(OpenFile, ReportsWhatCannotBeOpened) {
  const testing::TempDir root;
  desktop_with_folder_handler(root.path());
  write_file(root.path() / "notes.nubo-unknown", "no program takes this");
  // The expected texts contain GLib's English messages, with its curly quotes as UTF-8 bytes, so
  // they hold where messages are not translated.
  const struct {
    const char* description;
    std::string path;
    std::string expected;
  } cases[] = {
      {"a file no program is registered for", (root.path() / "notes.nubo-unknown").string(),
       "cannot open " + (root.path() / "notes.nubo-unknown").string() +
           ": No application is registered as handling this file"},
      {"a path that does not exist", (root.path() / "gone").string(),
       "cannot open " + (root.path() / "gone").string() + ": Error when getting information for file \xE2\x80\x9C" +
           (root.path() / "gone").string() + "\xE2\x80\x9D: No such file or directory"},
      {"a relative path", "notes.nubo-unknown",
       "cannot open notes.nubo-unknown: The pathname \xE2\x80\x9Cnotes.nubo-unknown\xE2\x80\x9D is not an absolute path"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    const OpenOutcome outcome = open_in_child(root.path(), c.path);
    EXPECT_FALSE(outcome.reply.ok);
    EXPECT_EQ(outcome.reply.body, c.expected);
    // The line is printed even when the opening fails.
    EXPECT_EQ(outcome.standard_output, "Opening file: " + c.path + "\n");
  }
  // The recorder is registered for folders alone, so none of these paths may start it.
  EXPECT_FALSE(fs::exists(root.path() / "opened"));
}

}  // namespace
}  // namespace nubo
