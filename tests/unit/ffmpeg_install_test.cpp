// Installing FFmpeg from a server on 127.0.0.1: the download, its digest, the
// archive, the verification run, the configuration and the progress events.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <set>

#include "commands/settings/config_file.hpp"
#include "commands/settings/ffmpeg_install.hpp"
#include "core/errors.hpp"
#include "core/file_io.hpp"
#include "core/paths.hpp"
#include "core/program_search.hpp"
#include "core/sha256.hpp"
#include "core/zip_reader.hpp"
#include "support/command_caller.hpp"
#include "support/loopback_http_server.hpp"
#include "support/test_support.hpp"
#include "support/zip_writer.hpp"

namespace nubo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using settings::FfmpegDownload;
using testing::HttpReply;
using testing::LoopbackHttpServer;
using testing::ZipInput;

using testing::error_of;
using testing::kBrokenFfmpeg;
using testing::kWorkingFfmpeg;

constexpr const char* kOldProgram = "#!/bin/sh\necho 'ffmpeg version 5.0-old'\n";

const char* const kStages[] = {
    R"({"percent":0,"stage":"Downloading ffmpeg…"})",
    R"({"percent":60,"stage":"Extracting…"})",
    R"({"percent":90,"stage":"Verifying…"})",
    R"({"percent":100,"stage":"Done"})",
};

std::string archive_with(const std::string& program, const std::string& name = "ffmpeg-7.1/bin/ffmpeg") {
  return testing::make_zip({{"ffmpeg-7.1/README.txt", testing::sample_text(5000), kZipDeflate},
                            {"ffmpeg-7.1/bin/ffprobe", kBrokenFfmpeg, kZipDeflate},
                            {name, program, kZipDeflate}});
}

HttpReply ok(std::string body) {
  HttpReply reply;
  reply.headers = {{"Content-Type", "application/zip"}};
  reply.body = std::move(body);
  return reply;
}

FfmpegDownload download_of(const std::string& url, const std::string& archive) {
  FfmpegDownload download;
  download.url = url;
  download.sha256 = sha256_hex(archive);
  download.response_timeout = 3s;
  download.body_timeout = 3s;
  return download;
}

class FfmpegInstall : public ::testing::Test {
 protected:
  fs::path install_dir() const { return app_data_dir() / "ffmpeg"; }
  fs::path installed() const { return install_dir() / "ffmpeg"; }

  AppConfig stored_config(std::optional<std::string> ffmpeg_path) {
    AppConfig config{"/music/Nubo", "/music/Nubo/.nubo.db", std::move(ffmpeg_path), true};
    write_config_file(config);
    return config;
  }

  // An earlier installation that a failed one must leave as it was.
  void install_old_program() {
    fs::create_directories(install_dir());
    testing::write_program(installed(), kOldProgram);
    stored_config(installed().string());
  }

  void expect_old_installation_kept() {
    EXPECT_EQ(read_whole_file(installed()), kOldProgram);
    EXPECT_EQ(read_config_file().ffmpeg_path, installed().string());
    EXPECT_EQ(folder_names(), std::set<std::string>{"ffmpeg"});
  }

  std::set<std::string> folder_names() const {
    std::set<std::string> names;
    for (const auto& item : fs::directory_iterator(install_dir())) names.insert(item.path().filename().string());
    return names;
  }

  std::vector<std::string> progress() const {
    std::vector<std::string> payloads;
    for (const auto& [name, payload] : app.events()) {
      EXPECT_EQ(name, "ffmpeg_install_progress");
      payloads.push_back(payload.dump());
    }
    return payloads;
  }

  static std::vector<std::string> first_stages(std::size_t count) {
    return std::vector<std::string>(std::begin(kStages), std::begin(kStages) + count);
  }

  testing::FakeHome home;
  testing::ScopedEnv no_proxy{"no_proxy", "127.0.0.1"};
  testing::RecordingApp app;
};

// Restores the file-creation mask when the test ends.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(previous_); }

 private:
  mode_t previous_;
};

TEST_F(FfmpegInstall, InstallsThroughARedirectAndRecordsThePath) {
  install_old_program();
  const std::string archive = archive_with(kWorkingFfmpeg);
  LoopbackHttpServer server({{"/latest", testing::redirect_to("/builds/ffmpeg-7.1.zip")},
                             {"/builds/ffmpeg-7.1.zip", ok(archive)}});
  ScopedUmask strict(077);

  const auto result = settings::install_ffmpeg(app, download_of(server.url("/latest"), archive));

  EXPECT_EQ(result.path, installed().string());
  EXPECT_EQ(settings::to_json(result).dump(), R"({"path":")" + installed().string() + R"("})");
  EXPECT_EQ(server.requested_paths(), (std::vector<std::string>{"/latest", "/builds/ffmpeg-7.1.zip"}));
  EXPECT_EQ(read_whole_file(installed()), kWorkingFfmpeg);
  EXPECT_EQ(fs::status(installed()).permissions(), static_cast<fs::perms>(0755));
  EXPECT_TRUE(settings::ffmpeg_runs(installed()));
  EXPECT_EQ(folder_names(), std::set<std::string>{"ffmpeg"});

  const AppConfig config = read_config_file();
  EXPECT_EQ(config.ffmpeg_path, installed().string());
  EXPECT_EQ(config.library_path, "/music/Nubo");
  EXPECT_EQ(config.database_path, "/music/Nubo/.nubo.db");
  EXPECT_TRUE(config.setup_complete);
  EXPECT_EQ(progress(), first_stages(4));
}

TEST_F(FfmpegInstall, HttpsNeedsATrustedCertificate) {
  testing::TempDir certificates;
  const auto tls = testing::make_loopback_certificate(certificates.path().string());
  const std::string archive = archive_with(kWorkingFfmpeg);
  LoopbackHttpServer server({{"/ffmpeg.zip", ok(archive)}}, tls);
  stored_config(std::nullopt);

  // Verification stays on: a certificate the system does not trust is refused.
  FfmpegDownload download = download_of(server.url("/ffmpeg.zip"), archive);
  const std::string refused = error_of([&] { settings::install_ffmpeg(app, download); });
  EXPECT_EQ(refused.rfind("Download failed: ", 0), 0u) << refused;
  EXPECT_FALSE(fs::exists(installed()));
  EXPECT_EQ(read_config_file().ffmpeg_path, std::nullopt);

  download.ca_file = tls.certificate_file;
  EXPECT_EQ(settings::install_ffmpeg(app, download).path, installed().string());
  EXPECT_EQ(read_config_file().ffmpeg_path, installed().string());
  std::vector<std::string> expected = first_stages(1);
  for (const char* stage : kStages) expected.emplace_back(stage);
  EXPECT_EQ(progress(), expected);
}

TEST_F(FfmpegInstall, FailuresKeepTheInstalledProgramAndConfiguration) {
  const std::string archive = archive_with(kWorkingFfmpeg);
  testing::ZipLayout damaged = testing::make_zip_layout({{"bin/ffmpeg", kWorkingFfmpeg, kZipStored}});
  damaged.bytes[damaged.data_offsets[0] + 12] ^= 1;
  HttpReply unknown_status = ok("busy");
  unknown_status.status = 599;
  unknown_status.reason = "Whatever";
  HttpReply stalled = ok(archive);
  stalled.stall_after = 100;
  HttpReply cut = ok(archive);
  cut.cut_after = 100;
  HttpReply silent;
  silent.never_answer = true;
  const auto short_limits = [](FfmpegDownload& download) {
    download.response_timeout = 1s;
    download.body_timeout = 1s;
  };
  const auto wrong_digest = [](FfmpegDownload& download) { download.sha256 = sha256_hex("another archive"); };

  const struct {
    const char* description;
    HttpReply reply;
    std::function<void(FfmpegDownload&)> adjust;
    std::string error;  // a prefix of the error text
    std::size_t stages;
  } cases[] = {
      {"not found", ok(""), [](FfmpegDownload& d) { d.url += "-missing"; }, "Download failed: HTTP 404 Not Found", 1},
      {"status with no standard phrase", unknown_status, {}, "Download failed: HTTP 599 <unknown status code>", 1},
      {"redirect loop", testing::redirect_to("/ffmpeg.zip"), {}, "Download failed: Maximum (10) redirects followed", 1},
      {"no response", silent, short_limits, "Download failed: operation timed out: no response within 1 s", 1},
      {"stalled body", stalled, short_limits, "Failed to read download: operation timed out: body not received within 1 s", 1},
      {"body cut short", cut, {}, "Failed to read download: ", 1},
      {"digest differs", ok(archive), wrong_digest,
       "Downloaded archive does not match its expected SHA-256 digest (expected " + sha256_hex("another archive") +
           ", got " + sha256_hex(archive) + ")",
       1},
      {"not an archive", ok("<html>moved</html>"), {}, "Failed to open zip: invalid Zip archive: ", 2},
      {"no program in the archive",
       ok(testing::make_zip({{"bin/ffprobe", kWorkingFfmpeg}, {"bin/ffplay", kWorkingFfmpeg},
                             {"bin/FFmpeg", kWorkingFfmpeg}, {"bin/notffmpeg", kWorkingFfmpeg}})),
       {}, "Could not find ffmpeg in downloaded archive", 2},
      {"damaged program entry", ok(damaged.bytes), {}, "Failed to read from zip: CRC-32 mismatch in bin/ffmpeg", 2},
      {"program fails verification", ok(archive_with(kBrokenFfmpeg)), {},
       "Downloaded ffmpeg binary failed verification", 3},
      {"program that cannot run", ok(archive_with("\x7f" "ELF not really")), {},
       "Downloaded ffmpeg binary failed verification", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    testing::FakeHome fresh_home;
    testing::RecordingApp fresh_app;
    install_old_program();
    HttpReply reply = c.reply;
    LoopbackHttpServer server({{"/ffmpeg.zip", reply}});
    FfmpegDownload download = download_of(server.url("/ffmpeg.zip"), reply.body);
    if (c.adjust) c.adjust(download);

    const std::string text = error_of([&] { settings::install_ffmpeg(fresh_app, download); });
    EXPECT_EQ(text.rfind(c.error, 0), 0u) << text;
    expect_old_installation_kept();
    std::vector<std::string> payloads;
    for (const auto& [name, payload] : fresh_app.events()) payloads.push_back(payload.dump());
    EXPECT_EQ(payloads, first_stages(c.stages));
  }
}

TEST_F(FfmpegInstall, NothingListeningFailsTheDownload) {
  std::string url;
  {
    LoopbackHttpServer closed({});
    url = closed.url("/ffmpeg.zip");
  }
  const std::string text = error_of([&] { settings::install_ffmpeg(app, download_of(url, "x")); });
  EXPECT_EQ(text.rfind("Download failed: Failed to connect to 127.0.0.1", 0), 0u) << text;
  EXPECT_EQ(progress(), first_stages(1));
}

// Before the first-run setup there is no config.json: the path must still be kept,
// or the wizard's installation is forgotten when setup completes.
TEST_F(FfmpegInstall, NoConfigurationYetGetsOneAndOneThatDoesNotReadIsLeftAlone) {
  const std::string archive = archive_with(kWorkingFfmpeg);
  LoopbackHttpServer server({{"/ffmpeg.zip", ok(archive)}});
  const struct {
    const char* description;
    std::optional<std::string> config_text;
  } cases[] = {{"no config.json", std::nullopt}, {"config.json that does not parse", "{\"library_path\": 5"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    testing::FakeHome fresh_home;
    testing::RecordingApp fresh_app;
    if (c.config_text) {
      fs::create_directories(config_file_path().parent_path());
      testing::write_file(config_file_path(), *c.config_text);
    }
    const auto result = settings::install_ffmpeg(fresh_app, download_of(server.url("/ffmpeg.zip"), archive));
    EXPECT_EQ(result.path, installed().string());
    EXPECT_EQ(read_whole_file(installed()), kWorkingFfmpeg);
    if (c.config_text) {
      EXPECT_EQ(read_whole_file(config_file_path()), *c.config_text);
    } else {
      const AppConfig made = read_config_file();
      EXPECT_EQ(made.ffmpeg_path, installed().string());
      EXPECT_FALSE(made.setup_complete);
      EXPECT_EQ(made.library_path, (fresh_home.path() / "Documents" / "Nubo").string());
    }
    EXPECT_EQ(fresh_app.events().size(), 4u);
    EXPECT_EQ(fresh_app.events().back().second.dump(), kStages[3]);
  }
}

TEST_F(FfmpegInstall, AnAddressWithoutADigestIsRefused) {
  const std::string text =
      error_of([&] { settings::install_ffmpeg(app, FfmpegDownload{"https://127.0.0.1:9/ffmpeg.zip", "", "", 1s, 1s}); });
  EXPECT_NE(text.find("Install ffmpeg with your system's package manager and set its path in Settings."),
            std::string::npos)
      << text;
  EXPECT_TRUE(app.events().empty());
  EXPECT_FALSE(fs::exists(install_dir()));
}

// A folder for PATH holding one entry named ffmpeg.
class PathFolder {
 public:
  PathFolder() = default;
  PathFolder(std::string_view script, mode_t mode) { testing::write_program(program(), script, mode); }
  struct FolderNamedFfmpeg {};
  explicit PathFolder(FolderNamedFfmpeg) { fs::create_directory(program()); }
  fs::path program() const { return dir_.path() / "ffmpeg"; }
  std::string text() const { return dir_.path().string(); }

 private:
  testing::TempDir dir_;
};

constexpr const char* kNotOnPath =
    "No ffmpeg was found on PATH. Install the ffmpeg package with your system's package manager "
    "(for example: sudo apt install ffmpeg), then try again.";
const FfmpegDownload kNoAddress{"", "", "", 1s, 1s};

// Adopting names what happens: no download, no archive.
std::vector<std::string> adopt_stages(const std::string& path, std::size_t count) {
  const std::vector<std::string> all = {
      Json{{"percent", 0}, {"stage", "Using the system's ffmpeg: " + path}}.dump(),
      R"({"percent":50,"stage":"Checking that it runs…"})",
      R"({"percent":100,"stage":"Done"})",
  };
  return std::vector<std::string>(all.begin(), all.begin() + count);
}

TEST_F(FfmpegInstall, WithoutAnAddressItAdoptsTheFirstRunnableFfmpegOnPath) {
  const PathFolder empty, not_executable(kWorkingFfmpeg, 0644), working(kWorkingFfmpeg, 0755),
      later(kWorkingFfmpeg, 0755);
  const PathFolder folder_named_ffmpeg{PathFolder::FolderNamedFfmpeg{}};
  const std::string path = "relative/bin::" + empty.text() + ":" + not_executable.text() + ":" +
                           folder_named_ffmpeg.text() + ":" + working.text() + ":" + later.text();
  testing::ScopedEnv search("PATH", path);
  stored_config(std::nullopt);

  const auto result = settings::install_ffmpeg(app, kNoAddress);

  EXPECT_EQ(result.path, working.program().string());
  const AppConfig config = read_config_file();
  EXPECT_EQ(config.ffmpeg_path, working.program().string());
  EXPECT_EQ(config.library_path, "/music/Nubo");
  EXPECT_TRUE(config.setup_complete);
  EXPECT_EQ(progress(), adopt_stages(working.program().string(), 3));
  EXPECT_FALSE(fs::exists(install_dir())) << "nothing is downloaded or copied";
}

TEST_F(FfmpegInstall, TheSystemsOwnFfmpegIsAdoptedAndThenChecksOut) {
  if (!std::string(NUBO_FFMPEG_DOWNLOAD_URL).empty()) GTEST_SKIP() << "this build has a download address";
  const auto system_ffmpeg = find_program_on_path("ffmpeg");
  ASSERT_TRUE(system_ffmpeg) << "the ffmpeg package is installed on every machine that builds this";
  const PathFolder empty;
  testing::ScopedEnv search("PATH", empty.text() + ":" + system_ffmpeg->parent_path().string());
  testing::CommandCaller caller;

  // In the wizard's order: FFmpeg first, on a home without config.json, then the setup.
  EXPECT_EQ(caller.value("install_ffmpeg"), (Json{{"path", system_ffmpeg->string()}}));
  fs::create_directories(home.path() / "Music" / "Nubo");
  caller.value("complete_setup", {{"libraryPath", (home.path() / "Music" / "Nubo").string()}});
  EXPECT_EQ(caller.value("get_ffmpeg_path"), Json(system_ffmpeg->string()));
  EXPECT_EQ(caller.value("check_ffmpeg"), Json(true));
  EXPECT_EQ(caller.app.events().size(), 3u);
}

TEST_F(FfmpegInstall, AdoptionFailuresSayWhatToDoAndKeepTheConfiguration) {
  const PathFolder empty, broken(kBrokenFfmpeg, 0755);
  stored_config("/opt/ffmpeg-old/ffmpeg");
  const struct {
    const char* description;
    std::optional<std::string> path;
    std::string error;
  } cases[] = {
      {"PATH unset", std::nullopt, kNotOnPath},
      {"no ffmpeg along PATH", empty.text() + ":/nonexistent", kNotOnPath},
      {"an ffmpeg that does not run", broken.text(),
       "The ffmpeg found at " + broken.program().string() + " failed verification: it did not run \"ffmpeg -version\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    testing::ScopedEnv search("PATH", c.path);
    EXPECT_EQ(error_of([&] { settings::install_ffmpeg(app, kNoAddress); }), c.error);
    EXPECT_EQ(read_config_file().ffmpeg_path, "/opt/ffmpeg-old/ffmpeg");
  }
  // Only the run that found a program reported stages; none reached "Done".
  EXPECT_EQ(progress(), adopt_stages(broken.program().string(), 2));
}

TEST_F(FfmpegInstall, FolderProblemsEndItBeforeAnyEvent) {
  const FfmpegDownload download = download_of("http://127.0.0.1:9/ffmpeg.zip", "x");
  {
    testing::ScopedEnv no_home("HOME", std::nullopt);
    EXPECT_EQ(error_of([&] { settings::install_ffmpeg(app, download); }),
              "Cannot get app data dir: cannot resolve the home folder: HOME is not set");
  }
  fs::create_directories(app_data_dir());
  testing::write_file(install_dir(), "a file where the folder belongs");
  EXPECT_EQ(error_of([&] { settings::install_ffmpeg(app, download); }),
            "Cannot create ffmpeg dir: Not a directory (os error 20)");
  EXPECT_TRUE(app.events().empty());
}

TEST(FfmpegArchive, TakesTheFirstEntryNamedFfmpeg) {
  const auto entry = [](const std::string& name, const std::string& content) {
    return ZipInput{name, content, kZipDeflate};
  };
  const struct {
    const char* description;
    std::vector<ZipInput> entries;
    std::string result;  // the content taken, or the error text
  } cases[] = {
      {"at the root", {entry("ffmpeg", "root")}, "root"},
      {"two folders deep", {entry("ffmpeg-7.1/bin/ffmpeg", "deep")}, "deep"},
      {"root first, later copy ignored", {entry("ffmpeg", "root"), entry("bin/ffmpeg", "later")}, "root"},
      {"folder first, root ignored", {entry("bin/ffmpeg", "folder"), entry("ffmpeg", "root")}, "folder"},
      {"inside a folder named ffmpeg", {entry("ffmpeg/", ""), entry("ffmpeg/ffmpeg", "inner")}, "inner"},
      {"near misses only",
       {entry("FFmpeg", "x"), entry("bin\\ffmpeg", "x"), entry("bin/notffmpeg", "x"), entry("ffmpeg.exe", "x"),
        entry("ffmpeg/", ""), entry("bin/ffmpeg/readme", "x")},
       "Could not find ffmpeg in downloaded archive"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    const std::string archive = testing::make_zip(c.entries);
    std::string result;
    try {
      result = settings::read_program_from_zip(archive, "ffmpeg");
    } catch (const CommandError& error) {
      result = error.what();
    }
    EXPECT_EQ(result, c.result);
  }
}

TEST(FfmpegArchive, DamageBeforeAndAfterTheMatch) {
  testing::ZipLayout layout = testing::make_zip_layout(
      {{"README", "read me", kZipStored}, {"ffmpeg", "good", kZipStored}, {"bin/ffmpeg", "later", kZipStored}});
  // A later match is never read, so its damage does not matter.
  std::string later_damaged = layout.bytes;
  later_damaged[layout.data_offsets[2]] ^= 1;
  EXPECT_EQ(settings::read_program_from_zip(later_damaged, "ffmpeg"), "good");
  // An entry before the match that cannot be opened ends the search.
  std::string earlier_damaged = layout.bytes;
  earlier_damaged[layout.local_header_offsets[0]] = 'X';
  EXPECT_EQ(error_of([&] { settings::read_program_from_zip(earlier_damaged, "ffmpeg"); }),
            "Zip read error: invalid local file header of README");
}

}  // namespace
}  // namespace nubo
