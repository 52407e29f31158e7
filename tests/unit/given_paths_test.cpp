// The paths commands are given, checked by the back end whatever the page
// sends: sources copied into the library, files written out, and folders that
// name the library. Real files, links, pipes, /proc and /etc, in a fake home.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>

#include "core/errors.hpp"
#include "core/user_folders.hpp"
#include "page_operations/plain_operations.hpp"
#include "support/command_caller.hpp"
#include "support/tracks_fixture.hpp"

namespace nubo {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

// The regular files below `folder`, links not followed, other than the library database's own.
std::size_t count_copied_files(const fs::path& folder) {
  std::size_t count = 0;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    const bool database = it->path().filename().string().rfind(".nubo.db", 0) == 0;
    if (it->is_regular_file() && !it->is_symlink() && !database) ++count;
  }
  return count;
}

// Another process that swaps two names back and forth as fast as it can, for
// the life of the object.
class NameSwapper {
 public:
  NameSwapper(const fs::path& a, const fs::path& b) {
    child_ = ::fork();
    if (child_ == 0) {
      for (;;) ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
    }
  }
  ~NameSwapper() {
    ::kill(child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
  }
  NameSwapper(const NameSwapper&) = delete;
  NameSwapper& operator=(const NameSwapper&) = delete;
  bool running() const { return child_ > 0; }

 private:
  pid_t child_ = -1;
};

// A library set up and opened as the page does it, with a project and an artist.
class GivenPaths : public ::testing::Test {
 protected:
  GivenPaths() {
    forget_picked_paths();
    fs::create_directories(library_);
    commands_.value("complete_setup", {{"libraryPath", library_.string()}});
    commands_.value("init_database", {{"dbPath", (library_ / ".nubo.db").string()}, {"encryptionKey", ""}});
    project_ = commands_.value("create_project", {{"name", "Night"}, {"projectType", "single"},
                                                  {"libraryPath", library_.string()}})["id"];
    artist_ = commands_.value("create_artist", {{"name", "Ada"}})["id"];
  }
  ~GivenPaths() override { forget_picked_paths(); }

  // Calls `command` to copy `source` into the library.
  Reply copy_in(const std::string& command, const fs::path& source) {
    if (command == "add_project_file") {
      return commands_.call(command, {{"projectId", project_}, {"filePath", source.string()},
                                      {"fileType", "artwork_other"}, {"setAsCover", false}});
    }
    if (command == "create_track") {
      return commands_.call(command, {{"input", {{"project_id", project_}, {"title", "t"},
                                                 {"master_file_path", source.string()}}}});
    }
    return commands_.call(command, {{"artistId", artist_}, {"artistName", "Ada"}, {"sourcePath", source.string()},
                                    {"libraryPath", library_.string()}});
  }

  testing::FakeHome home_;
  const fs::path library_ = home_.path() / "Music" / "Nubo";
  testing::TempDir outside_;
  testing::CommandCaller commands_;
  Json project_, artist_;
};

TEST_F(GivenPaths, CopiedSourcesAreTheUsersOwnRegularFiles) {
  const fs::path tone = home_.path() / "tone.wav";
  testing::make_tone(tone);
  const fs::path elsewhere = outside_.path() / "elsewhere.wav";
  fs::copy_file(tone, elsewhere);
  fs::create_symlink("/etc/passwd", home_.path() / "passwd-link.wav");
  const fs::path pipe = home_.path() / "pipe.wav";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  fs::create_directories(home_.path() / "folder.wav");

  const std::string outside_text = " is outside the folders Nubo may use (your home folder); choose it with the file picker.";
  const std::string system_text = " is a system file; Nubo copies only your own files.";
  const std::string irregular_text = " is not a regular file (a folder, pipe or device); choose a file.";
  const struct {
    const char* description;
    fs::path source;
    std::string refusal;  // after the subject and the quoted path
  } refused[] = {
      {"a password file", "/etc/shadow", system_text},
      {"a process's environment", "/proc/self/environ", system_text},
      {"a kernel setting", "/sys/kernel/hostname", system_text},
      {"a device", "/dev/zero", system_text},
      {"a link in home that leads to /etc", home_.path() / "passwd-link.wav", system_text},
      {"a file outside home, not picked", elsewhere, outside_text},
      {"a path climbing out of home", home_.path() / ".." / "x.wav", outside_text},
      {"a named pipe", pipe, irregular_text},
      {"a folder", home_.path() / "folder.wav", irregular_text},
  };
  const std::pair<const char*, const char*> commands[] = {
      {"add_project_file", "The file"}, {"create_track", "The master file"}, {"save_artist_image", "The image"}};
  for (const auto& [command, subject] : commands) {
    for (const auto& c : refused) {
      const Reply reply = copy_in(command, c.source);
      EXPECT_FALSE(reply.ok) << command << ": " << c.description;
      EXPECT_EQ(reply.body, std::string(subject) + " \"" + c.source.string() + "\"" + c.refusal)
          << command << ": " << c.description;
    }
  }
  EXPECT_EQ(count_copied_files(library_), 0u);

  // In home, or picked in a dialog this run, the same file is taken.
  remember_picked_path(elsewhere);
  for (const auto& [command, subject] : commands) {
    EXPECT_TRUE(copy_in(command, tone).ok) << command;
    EXPECT_TRUE(copy_in(command, elsewhere).ok) << command;
  }
}

TEST_F(GivenPaths, ExportsWriteWhereTheUserMayAndNeverThroughALink) {
  const fs::path victim = home_.path() / "victim.csv";
  fs::create_symlink(victim, home_.path() / "dangling.csv");
  const fs::path refused_outside = outside_.path() / "jobs.csv";
  for (const char* command : {"export_jobs_csv", "export_jobs_json"}) {
    EXPECT_EQ(commands_.error(command, {{"path", refused_outside.string()}}),
              "cannot write \"" + refused_outside.string() +
                  "\": it is outside the folders Nubo may use (your home folder); choose the file in the save "
                  "dialog.")
        << command;
    EXPECT_EQ(commands_.error(command, {{"path", "/etc/nubo-jobs.csv"}}).rfind("cannot write \"/etc/nubo-jobs.csv\"", 0),
              0u)
        << command;
    EXPECT_EQ(commands_.error(command, {{"path", (home_.path() / "dangling.csv").string()}}),
              "cannot write \"" + (home_.path() / "dangling.csv").string() +
                  "\": the path is a symbolic link; choose another file in the save dialog.")
        << command;
    EXPECT_EQ(commands_.error(command, {{"path", "jobs.csv"}}),
              "cannot write \"jobs.csv\": it is not a full path; choose the file in the save dialog.")
        << command;
  }
  EXPECT_FALSE(fs::exists(victim));
  EXPECT_FALSE(fs::exists(refused_outside));
  EXPECT_FALSE(fs::exists("/etc/nubo-jobs.csv"));

  // Chosen in the save dialog (it need not exist yet), or inside home.
  const fs::path chosen = outside_.path() / "chosen.json";
  remember_picked_path(chosen);
  EXPECT_EQ(commands_.call("export_jobs_json", {{"path", chosen.string()}}).body, "null");
  EXPECT_TRUE(fs::is_regular_file(chosen));
  EXPECT_EQ(commands_.call("export_jobs_csv", {{"path", (home_.path() / "jobs.csv").string()}}).body, "null");
}

TEST_F(GivenPaths, PathsThatNameTheLibraryMustNameTheOpenOne) {
  const fs::path other = home_.path() / "Other";
  fs::create_directories(other);
  const std::string not_open =
      "\" is not the open library, \"" + library_.string() + "\"; use that library, or change the library folder in Settings.";

  EXPECT_EQ(commands_.error("create_project", {{"name", "Away"}, {"projectType", "ep"}, {"libraryPath", other.string()}}),
            "The library folder \"" + other.string() + not_open);
  EXPECT_EQ(commands_.error("create_project", {{"name", "Root"}, {"projectType", "ep"}, {"libraryPath", "/"}}),
            "The library folder \"/" + not_open);
  const fs::path tone = home_.path() / "face.png";
  write_file(tone, "png");
  EXPECT_EQ(commands_.error("save_artist_image", {{"artistId", artist_}, {"artistName", "Ada"},
                                                  {"sourcePath", tone.string()}, {"libraryPath", other.string()}}),
            "The library folder \"" + other.string() + not_open);
  EXPECT_EQ(commands_.error("init_database", {{"dbPath", (other / ".nubo.db").string()}, {"encryptionKey", ""}}),
            "Failed to initialize database: The library folder \"" + other.string() +
                "\" is not the library set up in Settings, \"" + library_.string() +
                "\"; use that library, or change the library folder in Settings.");
  EXPECT_EQ(count_copied_files(other), 0u);
  EXPECT_FALSE(fs::exists("/projects"));

  // The open library, written another way, is still the open library.
  fs::create_symlink(library_, home_.path() / "library-link");
  EXPECT_TRUE(commands_.call("create_project", {{"name", "Slash"}, {"projectType", "ep"},
                                                {"libraryPath", library_.string() + "/"}}).ok);
  EXPECT_TRUE(commands_.call("create_project", {{"name", "Linked"}, {"projectType", "ep"},
                                                {"libraryPath", (home_.path() / "library-link").string()}}).ok);
  EXPECT_TRUE(commands_.call("save_artist_image", {{"artistId", artist_}, {"artistName", "Ada"},
                                                   {"sourcePath", tone.string()}, {"libraryPath", library_.string()}}).ok);
}

TEST_F(GivenPaths, TheLibraryFolderFollowsTheSettingsPageRule) {
  const fs::path kept = home_.path() / "Kept";
  fs::create_directories(kept);
  fs::create_symlink("/etc", home_.path() / "etc-link");
  const auto outside = [](const std::string& path) {
    return "The library folder \"" + path + "\" is outside the folders Nubo may use (your home folder).";
  };
  const struct {
    const char* description;
    std::string folder;
    std::string refusal;
  } cases[] = {
      {"the root", "/", outside("/")},
      {"a system folder", "/etc", outside("/etc")},
      {"a link in home to a system folder", (home_.path() / "etc-link").string(),
       outside((home_.path() / "etc-link").string())},
      {"a real folder outside home", outside_.path().string(), outside(outside_.path().string())},
      {"a relative path", "Music", "The library folder \"Music\" is not a full path; give the whole path, starting with \"/\"."},
      {"a missing folder in home", (home_.path() / "Missing").string(),
       "The library folder \"" + (home_.path() / "Missing").string() + "\" is not an existing folder."},
      {"a file in home", (home_.path() / "Music" / "Nubo" / ".nubo.db").string(),
       "The library folder \"" + (home_.path() / "Music" / "Nubo" / ".nubo.db").string() +
           "\" is not an existing folder."},
      {"nothing", " ", "The library folder cannot be empty."},
  };
  const Json before = commands_.value("load_config");
  for (const auto& c : cases) {
    EXPECT_EQ(commands_.error("complete_setup", {{"libraryPath", c.folder}}), c.refusal) << c.description;
    Json config = before;
    config["library_path"] = c.folder;
    EXPECT_EQ(commands_.error("save_config", {{"config", config}}), c.refusal) << c.description;
  }
  EXPECT_EQ(commands_.value("load_config"), before);

  // A folder that passes is stored, with its database inside it whatever the page sent.
  Json config = before;
  config["library_path"] = kept.string();
  config["database_path"] = "/etc/elsewhere.db";
  EXPECT_EQ(commands_.call("save_config", {{"config", config}}).body, "null");
  EXPECT_EQ(commands_.value("load_config")["database_path"], (kept / ".nubo.db").string());
  // The stored folder is not checked again, as the page does: it may be gone for now.
  fs::remove(kept);
  config["setup_complete"] = false;
  EXPECT_EQ(commands_.call("save_config", {{"config", config}}).body, "null");
}


TEST_F(GivenPaths, ASourceSwappedForALinkIsNeverCopied) {
  const std::string secret = "bytes outside the user's folders";
  write_file(outside_.path() / "secret.txt", secret);
  const fs::path source = home_.path() / "race" / "cover.png";
  write_file(source, "the user's own bytes");
  const fs::path link = home_.path() / "race" / "swap";
  fs::create_symlink(outside_.path() / "secret.txt", link);
  const fs::path copies = home_.path() / "copies";
  fs::create_directories(copies);
  const std::string source_text = source.string();

  // Each call returns where its copy went, or nothing when it was refused.
  int copy_number = 0;
  const std::pair<const char*, std::function<std::optional<fs::path>()>> calls[] = {
      {"add_project_file", [&]() -> std::optional<fs::path> {
         const Reply reply = copy_in("add_project_file", source);
         if (!reply.ok) return std::nullopt;
         return Json::parse(reply.body)["file_path"].get<std::string>();
       }},
      {"save_artist_image", [&]() -> std::optional<fs::path> {
         const Reply reply = copy_in("save_artist_image", source);
         if (!reply.ok) return std::nullopt;
         return Json::parse(reply.body).get<std::string>();
       }},
      {"plugin:fs|copy_file", [&]() -> std::optional<fs::path> {
         const fs::path to = copies / ("copy-" + std::to_string(++copy_number));
         try {
           page_operations::run_fs_operation("copy_file", {{"fromPath", source_text}, {"toPath", to.string()}});
         } catch (const CommandError&) {
           return std::nullopt;
         }
         return to;
       }},
      {"create_track", [&]() -> std::optional<fs::path> {
         const Reply reply = copy_in("create_track", source);
         if (!reply.ok) return std::nullopt;
         const Json info = commands_.value("get_master_file_info", {{"trackId", Json::parse(reply.body)["id"]}});
         return info["file_path"].get<std::string>();
       }},
  };
  // Without ffprobe a master's import skips its probe, which would take most of the time.
  const testing::TempDir no_programs;
  const testing::ScopedEnv path("PATH", no_programs.path().string());
  const NameSwapper swapper(source, link);
  ASSERT_TRUE(swapper.running());
  for (const auto& [command, call] : calls) {
    // Each copy is read as soon as it is made: a later call may replace it.
    int copied = 0, leaked = 0;
    const int tries = 300;
    for (int i = 0; i < tries; ++i) {
      const std::optional<fs::path> copy = call();
      if (!copy) continue;
      ++copied;
      if (read_file(*copy) == secret) ++leaked;
      struct stat status {};
      ASSERT_EQ(::lstat(copy->c_str(), &status), 0) << *copy;
      EXPECT_TRUE(S_ISREG(status.st_mode)) << *copy;
    }
    EXPECT_EQ(leaked, 0) << command << " copied what the link leads to, " << leaked << " times in " << tries;
    EXPECT_GT(copied, 0) << command << ": the file itself is copied whenever it is in place";
  }
}

TEST_F(GivenPaths, NoProgramThePageMadeEverRuns) {
  // The user's own program, and a stand-in for an FFmpeg already on the machine.
  const fs::path tool = home_.path() / "tools" / "tool";
  const fs::path installed = outside_.path() / "bin" / "ffmpeg";
  fs::create_directories(tool.parent_path());
  fs::create_directories(installed.parent_path());
  testing::write_program(tool, testing::kWorkingFfmpeg);
  testing::write_program(installed, testing::kWorkingFfmpeg);
  const fs::path ran = outside_.path() / "the page's script ran";
  const std::string script = "#!/bin/sh\ntouch '" + ran.string() + "'\necho 'ffmpeg version 7.1'\n";
  const auto run = [](const char* operation, const Json& args) {
    return *page_operations::run_fs_operation(operation, args);
  };
  const auto use_ffmpeg = [&](const fs::path& program) {
    Json config = commands_.value("load_config");
    config["ffmpeg_path"] = program.string();
    EXPECT_EQ(commands_.call("save_config", {{"config", config}}).body, "null");
    return commands_.value("check_ffmpeg");
  };
  const auto executable = [](const fs::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && (status.st_mode & 0111) != 0;
  };

  // A copy of a program, then a script written over the copy.
  const fs::path copy = library_ / "ffmpeg";
  run("copy_file", {{"fromPath", tool.string()}, {"toPath", copy.string()}});
  EXPECT_EQ(read_file(copy), testing::kWorkingFfmpeg);
  EXPECT_FALSE(executable(copy));
  run("write_text_file", {{"path", copy.string()}, {"data", script}});
  EXPECT_EQ(use_ffmpeg(copy), false);
  // A copy over an existing program, and a script written straight over the user's program.
  testing::write_program(home_.path() / "other", testing::kWorkingFfmpeg);
  run("copy_file", {{"fromPath", copy.string()}, {"toPath", (home_.path() / "other").string()}});
  EXPECT_EQ(use_ffmpeg(home_.path() / "other"), false);
  run("write_text_file", {{"path", tool.string()}, {"data", script}, {"options", {{"append", true}}}});
  EXPECT_EQ(use_ffmpeg(tool), false);
  EXPECT_FALSE(fs::exists(ran));
  for (const fs::path& made : {copy, home_.path() / "other", tool}) EXPECT_FALSE(executable(made)) << made;

  // A program already on the machine, typed in Settings, still runs.
  EXPECT_EQ(use_ffmpeg(installed), true);
}

TEST_F(GivenPaths, NubosOwnFilesAreNeverAWriteTarget) {
  const fs::path database = library_ / ".nubo.db";
  const fs::path data = home_.path() / ".local" / "share" / "com.tombrefi.nubo";
  write_file(data / "backups" / "nubo_backup.db", "a backup");
  fs::create_symlink(library_, home_.path() / "library-link");
  const auto contents = [&] {
    std::map<std::string, std::string> files;
    for (const fs::path& folder : {library_, data}) {
      for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) files[entry.path().string()] = read_file(entry.path());
      }
    }
    return files;
  };
  const std::string database_why = "the open library's database, which only Nubo itself may change; choose another file";
  const std::string beside_why =
      "a file SQLite keeps beside the open library's database, which only Nubo itself may change; choose another file";
  const struct {
    fs::path target;
    std::string why;
  } targets[] = {
      {database, database_why},
      {home_.path() / "library-link" / ".nubo.db", database_why},
      {library_ / "projects" / ".." / ".nubo.db", database_why},
      {library_ / ".nubo.db-wal", beside_why},
      {library_ / ".nubo.db-shm", beside_why},
      {library_ / ".nubo.db-journal", beside_why},
      {data / "config.json", "Nubo's settings file, which only Nubo itself may change; choose another file"},
      {data / "backups" / "nubo_backup.db",
       "one of Nubo's backups of the library, which only Nubo itself may change; choose another file"},
  };
  ASSERT_TRUE(fs::exists(data / "config.json"));
  const auto before = contents();
  const std::string note = home_.path().string() + "/note.txt";
  write_file(note, "a note");
  for (const auto& t : targets) {
    const std::string target = t.target.string();
    for (const char* command : {"export_jobs_csv", "export_jobs_json"}) {
      EXPECT_EQ(commands_.error(command, {{"path", target}}), "cannot write \"" + target + "\": it is " + t.why + ".")
          << command;
    }
    const struct {
      const char* operation;
      Json args;
      std::string refusal;
    } operations[] = {
        {"write_text_file", {{"path", target}, {"data", "id,type"}}, "cannot write " + target + ": it is " + t.why},
        {"write_file", {{"path", target}, {"data", {1, 2}}}, "cannot write " + target + ": it is " + t.why},
        {"copy_file", {{"fromPath", note}, {"toPath", target}}, "cannot write " + target + ": it is " + t.why},
        {"rename", {{"oldPath", note}, {"newPath", target}}, "cannot write " + target + ": it is " + t.why},
        {"rename", {{"oldPath", target}, {"newPath", note}}, "cannot move " + target + ": it is " + t.why},
        {"remove", {{"path", target}}, "cannot remove " + target + ": it is " + t.why},
    };
    for (const auto& o : operations) {
      EXPECT_EQ(testing::error_of([&] { page_operations::run_fs_operation(o.operation, o.args); }), o.refusal)
          << o.operation << " " << target;
    }
  }
  // Nor the folder that holds the library, removed whole.
  EXPECT_EQ(testing::error_of([&] {
              page_operations::run_fs_operation("remove", {{"path", library_.string()}, {"options", {{"recursive", true}}}});
            }),
            "cannot remove " + library_.string() + ": it holds " + database_why);
  EXPECT_EQ(contents(), before);
  EXPECT_TRUE(commands_.call("get_projects", Json::object()).ok);

  // Other files beside them are the user's to write.
  EXPECT_EQ(commands_.call("export_jobs_csv", {{"path", (library_ / "jobs.csv").string()}}).body, "null");
  page_operations::run_fs_operation("write_text_file", {{"path", (data / "scheme.json").string()}, {"data", "{}"}});
  EXPECT_EQ(read_file(data / "scheme.json"), "{}");
}

}  // namespace
}  // namespace nubo
