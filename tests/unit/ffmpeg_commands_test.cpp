// get_ffmpeg_path and check_ffmpeg through the dispatcher, over real
// configuration files and real programs.

#include <gtest/gtest.h>

#include <optional>

#include "commands/settings/config_file.hpp"
#include "support/command_caller.hpp"
#include "support/test_support.hpp"

namespace nubo {
namespace {

namespace fs = std::filesystem;
using testing::kBrokenFfmpeg;
using testing::kWorkingFfmpeg;

TEST(FfmpegCommands, LocateAndCheckTheConfiguredProgram) {
  constexpr const char* kNotConfigured = "ffmpeg is not configured. Please install or set the path in Settings.";
  testing::TempDir programs;
  const auto program = [&](const char* name, const char* script) {
    const fs::path path = programs.path() / name;
    testing::write_program(path, script);
    return path.string();
  };
  const std::string working = program("working", kWorkingFfmpeg);
  const std::string broken = program("broken", kBrokenFfmpeg);
  const std::string not_executable = (programs.path() / "plain").string();
  testing::write_program(not_executable, kWorkingFfmpeg, 0644);

  const struct {
    const char* description;
    std::optional<std::string> config_text;  // none: no config.json
    Json path_reply;                         // the path, or the error text
    Json check_reply;                        // true/false, or the error text
  } cases[] = {
      {"no config.json", std::nullopt, kNotConfigured, kNotConfigured},
      {"config.json that does not parse", "{", kNotConfigured, kNotConfigured},
      {"null path", R"({"library_path":"","database_path":"","ffmpeg_path":null,"setup_complete":true})",
       kNotConfigured, kNotConfigured},
      {"empty path", R"({"library_path":"","database_path":"","ffmpeg_path":"","setup_complete":true})",
       kNotConfigured, kNotConfigured},
      {"blank path counts as configured",
       R"({"library_path":"","database_path":"","ffmpeg_path":"  ","setup_complete":true})", "  ", false},
      {"missing file", R"({"library_path":"","database_path":"","ffmpeg_path":"/no/such/ffmpeg","setup_complete":true})",
       "/no/such/ffmpeg", false},
      {"program answering -version", app_config_to_json(AppConfig{"", "", working, true}).dump(), working, true},
      {"program failing -version", app_config_to_json(AppConfig{"", "", broken, true}).dump(), broken, false},
      {"file without execute permission", app_config_to_json(AppConfig{"", "", not_executable, true}).dump(),
       not_executable, false},
      {"the system's ffmpeg", app_config_to_json(AppConfig{"", "", "/usr/bin/ffmpeg", true}).dump(),
       "/usr/bin/ffmpeg", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    testing::FakeHome home;
    if (c.config_text) {
      fs::create_directories(config_file_path().parent_path());
      testing::write_file(config_file_path(), *c.config_text);
    }
    testing::CommandCaller caller;
    const auto reply_of = [&](const std::string& command) {
      const Reply reply = caller.call(command);
      return reply.ok ? Json::parse(reply.body) : Json(reply.body);
    };
    EXPECT_EQ(reply_of("get_ffmpeg_path"), c.path_reply);
    EXPECT_EQ(reply_of("check_ffmpeg"), c.check_reply);
  }
}

}  // namespace
}  // namespace nubo
