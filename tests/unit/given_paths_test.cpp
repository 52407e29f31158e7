// The paths commands are given, checked by the back end whatever the page
// sends: sources copied into the library, files written out, and folders that
// name the library. Real files, links, pipes, /proc and /etc, in a fake home.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/user_folders.hpp"
#include "support/command_caller.hpp"
#include "support/tracks_fixture.hpp"

namespace nubo {
namespace {

namespace fs = std::filesystem;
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
              "the path is a symbolic link")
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
  const std::string not_open = "\" is not the open library \"" + library_.string() + "\"; reload Nubo and try again.";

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
            "Failed to initialize database: The library folder \"" + other.string() + "\" is not the open library \"" +
                library_.string() + "\"; reload Nubo and try again.");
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
      {"a relative path", "Music", outside("Music")},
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

}  // namespace
}  // namespace nubo
