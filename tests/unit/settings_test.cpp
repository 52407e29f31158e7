// The configuration file and its commands, and the application settings
// stored in the library database, all through the command dispatcher.

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <thread>

#include "commands/settings/config_file.hpp"
#include "support/command_caller.hpp"
#include "support/test_support.hpp"

namespace nubo {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

// GoogleTest builds a new fixture for each test, so no test sees another's configuration file.
// home_ is declared before commands_, so the fake home is in place before the dispatcher is built
// and outlives it.
class ConfigTest : public ::testing::Test {
 protected:
  // The tests read, write and remove the file directly through this path, so it must stay equal to
  // the one the commands work out from the home folder.
  fs::path config_path() const { return home_.path() / ".local/share/com.tombrefi.nubo/config.json"; }

  testing::FakeHome home_;
  testing::CommandCaller commands_;
};

// The reply is compared as text, which also fixes the order of the keys and the explicit null. The
// parent folder is checked too, because loading must not even create the data folder.
TEST_F(ConfigTest, LoadWithoutAFileGivesDefaultsAndWritesNothing) {
  const std::string documents = (home_.path() / "Documents").string();
  EXPECT_EQ(commands_.call("load_config").body,
            R"({"library_path":")" + documents + R"(/Nubo","database_path":")" + documents +
                R"(/Nubo/.nubo.db","ffmpeg_path":null,"setup_complete":false})");
  EXPECT_FALSE(fs::exists(config_path()));
  EXPECT_FALSE(fs::exists(config_path().parent_path()));
}

TEST_F(ConfigTest, DefaultsForADocumentsFolderThatIsNotUtf8) {
  // The byte FF can never occur in UTF-8, yet the reply is JSON and must be valid text.
  write_file(home_.path() / ".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Doc\xff\"\n");
  const Json config = commands_.value("load_config");
  // The bad byte comes back as the replacement character U+FFFD, whose UTF-8 bytes are EF BF BD;
  // the rest of the name is kept.
  EXPECT_EQ(config["library_path"], (home_.path() / "Doc\xEF\xBF\xBD" / "Nubo").string());
}

TEST_F(ConfigTest, SaveWritesTheExactFileAndLoadReadsItBack) {
  // The name holds a letter outside ASCII and two quotation marks, so a writer that pasted the
  // path in unescaped would produce a broken file.
  const std::string library = (home_.path() / "Müsik \"live\"").string();
  fs::create_directories(library);
  const Json config = {{"theme", "dark"},  // not a field: dropped
                       {"library_path", library},
                       {"database_path", "C:\\lib\\.nubo.db"},  // the database lies in the library whatever is sent
                       {"ffmpeg_path", nullptr},
                       {"setup_complete", true}};
  EXPECT_EQ(commands_.call("save_config", {{"config", config}}).body, "null");
  // The dump supplies both the surrounding quotes and the escapes inside them, so the expected
  // text below adds neither.
  const std::string escaped = Json(library).dump();
  // Comparing the whole text fixes the two-space indent, the order of the keys and the missing
  // final newline. It also shows that the path sent for the database was replaced by the library
  // path plus /.nubo.db.
  EXPECT_EQ(read_file(config_path()),
            "{\n"
            "  \"library_path\": " + escaped + ",\n"
            "  \"database_path\": " + Json(library + "/.nubo.db").dump() + ",\n"
            "  \"ffmpeg_path\": null,\n"
            "  \"setup_complete\": true\n"
            "}");
  EXPECT_EQ(commands_.value("load_config"),
            Json({{"library_path", library},
                  {"database_path", library + "/.nubo.db"},
                  {"ffmpeg_path", nullptr},
                  {"setup_complete", true}}));
  // The temporary file was renamed into place, not left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(config_path().parent_path()), fs::directory_iterator()), 1);
}

// Each case puts raw bytes in the file and loads it through the command. Successes and failures
// share one reply column, since the body holds either the config or the error text.
TEST_F(ConfigTest, FilesThatReadAndFilesThatDoNot) {
  struct Case {
    const char* description;
    std::string bytes;
    std::string reply;  // the config as compact JSON, or the error text
  };
  const std::string parse_error = "Failed to load config: Failed to parse config file";
  // Bytes that are not UTF-8 count as a failed read, not a failed parse; only text that decodes
  // gets as far as the parser.
  const std::string read_error = "Failed to load config: Failed to read config file";
  // The two paths come without braces or a final comma, so each case adds just the part it is
  // about. Closing the braces straight after them gives the case without setup_complete.
  const std::string base = R"("library_path": "/l", "database_path": "/l/.nubo.db")";
  // A missing ffmpeg_path reads as null, but a missing setup_complete is an error. An array is
  // read by position, in the order of the keys, and needs exactly four values: three or five fail.
  // The deeply nested case must end in an ordinary error even though the key is unknown, because
  // skipping a value by recursion could exhaust the stack.
  const Case cases[] = {
      {"all four keys", "{" + base + R"(, "ffmpeg_path": "/bin/ffmpeg", "setup_complete": true})",
       R"({"library_path":"/l","database_path":"/l/.nubo.db","ffmpeg_path":"/bin/ffmpeg","setup_complete":true})"},
      {"no ffmpeg_path, keys in another order, an unknown key, trailing white space",
       R"({"setup_complete": false, "extra": [1, {"a": 2}], )" + base + "}\r\n\t ",
       R"({"library_path":"/l","database_path":"/l/.nubo.db","ffmpeg_path":null,"setup_complete":false})"},
      {"array of the four values", R"(["/l", "/l/.nubo.db", null, true])",
       R"({"library_path":"/l","database_path":"/l/.nubo.db","ffmpeg_path":null,"setup_complete":true})"},
      {"no setup_complete", "{" + base + "}", parse_error},
      {"setup_complete as a string", "{" + base + R"(, "setup_complete": "true"})", parse_error},
      {"library_path as a number", R"({"library_path": 1, "database_path": "/d", "setup_complete": true})",
       parse_error},
      {"ffmpeg_path as a boolean", "{" + base + R"(, "ffmpeg_path": false, "setup_complete": true})", parse_error},
      {"a key twice", "{" + base + R"(, "setup_complete": true, "library_path": "/m"})", parse_error},
      {"text after the object", "{" + base + R"(, "setup_complete": true} x)", parse_error},
      {"two objects", "{" + base + R"(, "setup_complete": true}{})", parse_error},
      {"byte-order mark", "\xEF\xBB\xBF{" + base + R"(, "setup_complete": true})", parse_error},
      {"empty file", "", parse_error},
      {"a string", R"("config")", parse_error},
      {"array of three", R"(["/l", "/l/.nubo.db", null])", parse_error},
      {"array of five", R"(["/l", "/l/.nubo.db", null, true, 1])", parse_error},
      {"trailing comma", "{" + base + R"(, "setup_complete": true,})", parse_error},
      {"comment", "{" + base + R"(, "setup_complete": true} // done)", parse_error},
      {"not UTF-8", "{\"library_path\": \"/l\xff\", \"database_path\": \"/d\", \"setup_complete\": true}",
       read_error},
      {"an unknown key nested 100,000 levels deep",
       "{" + base + R"(, "setup_complete": true, "deep": )" + std::string(100000, '[') + std::string(100000, ']') + "}",
       parse_error},
  };
  // One dispatcher serves all the cases, so they pass only if each load reads the file again.
  for (const Case& c : cases) {
    write_file(config_path(), c.bytes);
    const Reply reply = commands_.call("load_config");
    EXPECT_EQ(reply.body, c.reply) << c.description;
    // Loading must not repair, reformat or replace the file, whether or not it could be read.
    EXPECT_EQ(read_file(config_path()), c.bytes) << c.description;
  }
}

// A folder in the file's place can be neither read as a file nor replaced by renaming a file over
// it, so both commands must report an error and leave it there.
TEST_F(ConfigTest, ConfigFileThatIsAFolder) {
  fs::create_directories(config_path());
  EXPECT_EQ(commands_.error("load_config"), "Failed to load config: Failed to read config file");
  // The library path is the home folder, which exists and is allowed, so the save gets past that
  // check and fails at the write.
  EXPECT_EQ(commands_.error("save_config", {{"config", {{"library_path", home_.path().string()},
                                                        {"database_path", "/d"},
                                                        {"setup_complete", true}}}}),
            "Failed to save config: Failed to write config file");
  EXPECT_TRUE(fs::is_directory(config_path()));
  // The single entry is the folder itself; a temporary file left by the failed save would make it
  // two.
  EXPECT_EQ(std::distance(fs::directory_iterator(config_path().parent_path()), fs::directory_iterator()), 1);
}

TEST_F(ConfigTest, SaveArgumentsAreReadStrictly) {
  struct Case {
    const char* description;
    Json config;
    const char* cause;
  };
  // The integer case lacks both paths as well, yet the type is what gets reported: values are
  // checked as they are read, and absent fields only afterwards.
  const Case cases[] = {
      {"missing library_path", {{"database_path", "/d"}, {"setup_complete", true}}, "missing field `library_path`"},
      {"missing setup_complete", {{"library_path", "/l"}, {"database_path", "/d"}},
       "missing field `setup_complete`"},
      {"setup_complete as text", {{"library_path", "/l"}, {"database_path", "/d"}, {"setup_complete", "yes"}},
       "invalid type: string \"yes\", expected a boolean"},
      {"a wrong type is found before a missing field", {{"setup_complete", 1}},
       "invalid type: integer `1`, expected a boolean"},
      {"not a record", "config", "invalid type: string \"config\", expected struct AppConfig"},
      {"short array", Json::array({"/l", "/d", nullptr}), "invalid length 3, expected struct AppConfig with 4 elements"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(commands_.error("save_config", {{"config", c.config}}),
              std::string("invalid args `config` for command `save_config`: ") + c.cause)
        << c.description;
  }
  // With no config argument at all, the cause names the missing key of the command instead of a
  // field of the record.
  EXPECT_EQ(commands_.error("save_config", Json::object()),
            "invalid args `config` for command `save_config`: command save_config missing required key config");
  // Every call above was refused before anything reached the disk.
  EXPECT_FALSE(fs::exists(config_path()));
}

TEST_F(ConfigTest, CompleteSetupStoresTheLibraryAndKeepsFfmpeg) {
  struct Case {
    const char* description;
    // No value means that there is no file, which differs from an empty file: that one would fail
    // to parse.
    std::optional<std::string> existing;
    std::string library;
    Json expected;
  };
  const std::string lib = (home_.path() / "music" / "lib").string();
  fs::create_directories(lib);
  // In the second case the old library and database paths are replaced and only the FFmpeg path
  // survives. The library path keeps its final slash as sent, while the database path is joined
  // with a single slash, not two.
  const Case cases[] = {
      {"no file yet", std::nullopt, lib,
       {{"library_path", lib}, {"database_path", lib + "/.nubo.db"}, {"ffmpeg_path", nullptr},
        {"setup_complete", true}}},
      {"stored FFmpeg path, library with a final slash",
       R"({"library_path": "/old", "database_path": "/old/x.db", "ffmpeg_path": "/opt/ffmpeg", "setup_complete": false})",
       lib + "/",
       {{"library_path", lib + "/"}, {"database_path", lib + "/.nubo.db"}, {"ffmpeg_path", "/opt/ffmpeg"},
        {"setup_complete", true}}},
  };
  for (const Case& c : cases) {
    // Removing a file that does not exist is no error here, so the first round passes; the second
    // round clears what the first one wrote.
    fs::remove(config_path());
    if (c.existing) write_file(config_path(), *c.existing);
    EXPECT_EQ(commands_.call("complete_setup", {{"libraryPath", c.library}}).body, "null") << c.description;
    EXPECT_EQ(Json::parse(read_file(config_path())), c.expected) << c.description;
  }
}

TEST_F(ConfigTest, CompleteSetupLeavesAnUnreadableFileAlone) {
  // This is valid JSON without setup_complete, so it fails as a config. Setup must stop there,
  // since going on from defaults would overwrite what the user had stored.
  const std::string broken = R"({"library_path": "/l", "database_path": "/d"})";
  write_file(config_path(), broken);
  EXPECT_EQ(commands_.error("complete_setup", {{"libraryPath", home_.path().string()}}),
            "Failed to load config: Failed to parse config file");
  EXPECT_EQ(read_file(config_path()), broken);
}

TEST_F(ConfigTest, FoldersThatCannotBeNamedOrMade) {
  const Json config = {{"library_path", home_.path().string()}, {"database_path", "/d"}, {"setup_complete", true}};
  {
    // The data folder would have to be made inside a regular file.
    write_file(home_.path() / "file", "x");
    // The inner block ends this override before HOME is removed below, so that the two failures do
    // not mix.
    testing::ScopedEnv data("XDG_DATA_HOME", (home_.path() / "file").string());
    EXPECT_EQ(commands_.error("save_config", {{"config", config}}),
              "Failed to save config: Failed to create config directory");
  }
  testing::ScopedEnv no_home("HOME", std::nullopt);
  EXPECT_EQ(commands_.error("load_config"), "Failed to get app data dir: cannot resolve the home folder: HOME is not set");
  // Without a home no folder is one Nubo may use.
  for (const char* command : {"complete_setup", "save_config"}) {
    // Both arguments go to both commands, and each reads its own: complete_setup takes
    // libraryPath, save_config takes config. The message is about the library folder, not the data
    // folder, so the folder check comes first.
    EXPECT_EQ(commands_.error(command, {{"config", config}, {"libraryPath", home_.path().string()}}),
              "The library folder \"" + home_.path().string() + "\" is outside the folders Nubo may use (your home folder).")
        << command;
  }
}

// Loading falls back to defaults when the file is missing, but an update must not: it would store
// a config made up of defaults plus one change. The message and the system's reason are kept apart
// in what() and cause().
TEST_F(ConfigTest, UpdateNeedsAReadableFile) {
  try {
    update_config_file([](AppConfig& config) { config.ffmpeg_path = "/x"; });
    FAIL() << "updated a missing file";
  } catch (const LayeredError& error) {
    EXPECT_STREQ(error.what(), "Failed to read config file");
    EXPECT_EQ(error.cause(), "No such file or directory (os error 2)");
  }
  EXPECT_FALSE(fs::exists(config_path()));
}

// Writers on several threads lose no change, and a reader that takes no lock
// never sees a part-written file.
TEST_F(ConfigTest, ConcurrentUpdatesAndReads) {
  // The file must exist before the threads start, because an update of a missing file throws. The
  // library path starts empty so that its length counts the updates.
  write_config_file(AppConfig{"", "/d", std::nullopt, true});
  // Four writers adding one letter fifty times each must leave 200 letters. If two of them read
  // the same length before either wrote, one letter would be lost and the total would fall short.
  constexpr int kWriters = 4, kUpdates = 50;
  std::atomic<bool> writing{true};
  std::atomic<int> failed_reads{0};
  std::thread reader([&] {
    while (writing) {
      // Straight from the file, without the lock, as another process would.
      if (!Json::accept(read_file(config_path()))) ++failed_reads;
    }
  });
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([] {
      // Reading, changing and writing have to happen under one lock; locking only the write would
      // still lose letters.
      for (int i = 0; i < kUpdates; ++i) update_config_file([](AppConfig& config) { config.library_path += "x"; });
    });
  }
  // The reader runs for as long as any writer does. The flag must be cleared before the reader is
  // joined, or its loop would never end.
  for (auto& writer : writers) writer.join();
  writing = false;
  reader.join();
  EXPECT_EQ(read_config_file().library_path.size(), std::size_t{kWriters * kUpdates});
  EXPECT_EQ(failed_reads, 0);
}

// Here the fake home itself serves as the library. Opening it is left to each test, so that one of
// them can run without a database.
class AppSettingsTest : public ::testing::Test {
 protected:
  // Setup is completed first, so the config already names the library when its database is opened.
  // ASSERT_EQ needs a function returning void, and on failure it leaves only this helper, not the
  // test that called it.
  void open_library() {
    commands_.value("complete_setup", {{"libraryPath", home_.path().string()}});
    ASSERT_EQ(commands_.call("init_database", {{"dbPath", (home_.path() / ".nubo.db").string()}, {"encryptionKey", ""}})
                  .body,
              R"({"ok":true,"corrupted":false,"missing":false})");
  }

  testing::FakeHome home_;
  testing::CommandCaller commands_;
};

TEST_F(AppSettingsTest, WithoutADatabaseNothingIsReadOrWritten) {
  EXPECT_EQ(commands_.error("get_app_settings"), "Database not initialized");
  EXPECT_EQ(commands_.error("set_app_setting", {{"key", "k"}, {"value", "v"}}), "Database not initialized");
  // Argument errors come before the database check.
  EXPECT_EQ(commands_.error("set_app_setting", {{"key", "k"}}),
            "invalid args `value` for command `set_app_setting`: command set_app_setting missing required key value");
}

TEST_F(AppSettingsTest, SettingsAreStoredReplacedAndListed) {
  // Time moves only when the test moves it, so the two stamps compared below differ by the five
  // milliseconds added and not by chance.
  testing::ManualClock clock(std::chrono::system_clock::now());
  open_library();
  EXPECT_EQ(commands_.call("get_app_settings").body, "[]");

  // The value is stored as plain text without a check of its meaning: abc is accepted for an
  // interval, and the empty key and value after it are accepted too.
  EXPECT_EQ(commands_.call("set_app_setting", {{"key", "backup_interval_minutes"}, {"value", "abc"}}).body, "null");
  EXPECT_EQ(commands_.call("set_app_setting", {{"key", ""}, {"value", ""}}).body, "null");
  // In this snapshot row 0 is the interval and row 1 the empty key, the order in which they were
  // stored.
  const Json first = commands_.value("get_app_settings");
  clock.advance(std::chrono::milliseconds(5));
  commands_.value("set_app_setting", {{"key", "backup_interval_minutes"}, {"value", "15"}});

  // A replaced row is a new row, so it now comes last in the table's order.
  const Json settings = commands_.value("get_app_settings");
  ASSERT_EQ(settings.size(), 2u);
  // The whole record is compared, so the row that was not replaced must also keep its date.
  EXPECT_EQ(settings[0], first[1]);
  EXPECT_EQ(settings[0]["value"], "");
  EXPECT_EQ(settings[1]["key"], "backup_interval_minutes");
  EXPECT_EQ(settings[1]["value"], "15");
  EXPECT_NE(settings[1]["modified_date"], first[0]["modified_date"]);

  // The fraction may be absent or have three, six or nine digits, and the offset is written
  // +00:00, never Z.
  const std::regex rfc3339(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00)");
  const std::string date = settings[1]["modified_date"];
  EXPECT_TRUE(std::regex_match(date, rfc3339)) << date;
  std::vector<std::string> keys;
  // The loop visits the keys in the order of the reply, so this checks the order as well as the
  // names.
  for (const auto& [key, value] : settings[1].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"key", "value", "modified_date"}));
}

TEST_F(AppSettingsTest, ARowThatIsNotTextFailsTheWholeList) {
  open_library();
  // A good row goes in first, so the error below shows that no partial list is returned.
  commands_.value("set_app_setting", {{"key", "a"}, {"value", "1"}});
  // The row is inserted directly because the command stores text only. X'00' is an SQLite blob of
  // one byte; it lands in the second column, which the error counts as index 1.
  with_database(commands_.state, [](db::DatabaseHandle& handle) {
    handle.conn.execute("INSERT INTO app_settings VALUES ('b', X'00', 't')");
  });
  EXPECT_EQ(commands_.error("get_app_settings"), "Invalid column type Blob at index: 1, name: value");
}

}  // namespace
}  // namespace nubo
