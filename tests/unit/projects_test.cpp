// Project commands through the dispatcher on a temporary library: folder
// trees, records, updates, listing order and the guarded folder removal.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <regex>
#include <set>

#include "commands/projects/project_folder_guard.hpp"
#include "support/library_fixture.hpp"

namespace nubo {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;
using testing::LibraryTest;

// Runs the project commands against a library in a temporary folder and compares three things
// after each step: the JSON reply, the rows in the projects table and the folders on disk.
// Creating makes the folder tree first and the row second, deleting removes the row first and the
// folder second, and the failure tests pin down what each order leaves behind. Rows inserted with
// plain SQL stand for older libraries, whose folders may be shared or lie in odd places. The guard
// that decides whether a folder may be removed is also tested by itself, without a database.
class ProjectsTest : public LibraryTest {};

// Wants the four subfolders and ignores anything else in the folder. A missing folder gives false,
// not an exception, so the function also serves for paths that may not exist.
bool has_project_tree(const fs::path& folder) {
  for (const char* sub : {"tracks", "artwork", "documents", "exports"}) {
    if (!fs::is_directory(folder / sub)) return false;
  }
  return true;
}

TEST_F(ProjectsTest, CreateBuildsTheFolderTreeAndReturnsTheRecord) {
  // The slashes after the library path must not show up in folder_path, which is later compared as
  // text. The name becomes "my-first-ep": lower case, spaces as dashes, the closing mark dropped.
  const Json created = ok("create_project", {{"name", "My First EP!"},
                                             {"projectType", "ep"},
                                             {"libraryPath", library_.string() + "///"},
                                             {"primaryArtistId", nullptr},
                                             {"notes", "first notes"}});
  const std::string folder = library_.string() + "/projects/my-first-ep";
  EXPECT_EQ(created["folder_path"], folder);
  EXPECT_TRUE(has_project_tree(folder));

  // Keys in record order, optionals present as null.
  std::vector<std::string> keys;
  for (const auto& item : created.items()) keys.push_back(item.key());
  // Comparing vectors checks the order of the keys along with their presence.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "type", "status", "folder_path", "primary_artist_id",
                                            "cover_file_id", "notes", "created_date", "modified_date",
                                            "created_by", "modified_by"}));
  // The pattern is that of a random UUID, version 4: a 4 opens the third group and one of 8, 9, a
  // or b opens the fourth.
  EXPECT_TRUE(std::regex_match(created["id"].get<std::string>(),
                               std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
  EXPECT_EQ(created["name"], "My First EP!");
  EXPECT_EQ(created["type"], "ep");
  EXPECT_EQ(created["status"], "planning");
  EXPECT_TRUE(created["primary_artist_id"].is_null());
  EXPECT_TRUE(created["cover_file_id"].is_null());
  EXPECT_EQ(created["notes"], "first notes");
  EXPECT_EQ(created["created_date"], created["modified_date"]);
  EXPECT_EQ(created["created_by"], "nubo");
  EXPECT_EQ(created["modified_by"], "nubo");

  // The reply to create_project has to equal the stored record, so a value filled in for the reply
  // but not saved would show up here.
  EXPECT_EQ(ok("get_project", {{"id", created["id"]}}), created);
  EXPECT_EQ(ok("get_projects", Json::object()), Json::array({created}));
}

TEST_F(ProjectsTest, FolderNamesAreSlugsOfTheName) {
  // Runs of other characters shrink to one dash, with none left at either end, so "!! (" becomes a
  // single "-". Letters and digits outside ASCII stay and are lowered, with the closing sigma in
  // its word-final form. In "../../etc" the dots and slashes go the same way, which keeps the
  // folder inside "projects".
  const struct {
    const char* name;
    const char* slug;
  } cases[] = {
      {"My Song!! (Remix)", "my-song-remix"},
      {"  Déjà Vu -- Live ", "déjà-vu-live"},
      {"AC/DC", "ac-dc"},
      {"2024_Mix.final", "2024-mix-final"},
      {"Ça Va", "ça-va"},
      {"Track ²", "track-²"},
      {"日本", "日本"},
      {"ΟΔΟΣ", "οδος"},
      {"../../etc", "etc"},
  };
  for (const auto& c : cases) {
    // The cases share one library, so their slugs must differ from each other; a repeated one
    // would get a number at its end.
    const Json created = create_project(c.name);
    const fs::path expected = library_ / "projects" / c.slug;
    EXPECT_EQ(created["folder_path"], expected.string()) << c.name;
    EXPECT_TRUE(has_project_tree(expected)) << c.name;
  }
}

TEST_F(ProjectsTest, EveryNewProjectGetsAFolderOfItsOwn) {
  // This folder is on disk without a row in the table, so a search for taken names in the database
  // alone would miss it.
  write_file(library_ / "projects" / "taken" / "notes.txt", "someone else's");
  // The order of the cases matters, as each one finds the folders of those before it. The first
  // four names all give the slug "demo" and are numbered from 2 on. Names without a letter or
  // digit fall back to "project" and are numbered in the same way.
  const struct {
    const char* name;
    const char* folder;
  } cases[] = {
      {"Demo", "demo"},
      {"Demo", "demo-2"},
      {"demo", "demo-3"},
      {"DEMO!", "demo-4"},
      {"???", "project"},
      {"🎵", "project-2"},
      {"—", "project-3"},
      {"Taken", "taken-2"},  // a folder on disk that no project names
  };
  std::set<std::string> folders;
  for (const auto& c : cases) {
    const Json created = create_project(c.name);
    EXPECT_EQ(created["name"], c.name);
    EXPECT_EQ(created["folder_path"], (library_ / "projects" / c.folder).string()) << c.name;
    EXPECT_TRUE(has_project_tree(library_ / "projects" / c.folder)) << c.name;
    folders.insert(created["folder_path"]);
  }
  // The set drops repeats, so equal sizes mean that no two projects got the same folder.
  EXPECT_EQ(folders.size(), std::size(cases));
  EXPECT_EQ(read_file(library_ / "projects" / "taken" / "notes.txt"), "someone else's");
}

TEST_F(ProjectsTest, FoldersOfExistingRowsAreTakenAndKept) {
  // Rows from before folders were unique: two share "song", one has the projects folder.
  sql("INSERT INTO projects (id, name, type, folder_path, created_date, modified_date) VALUES "
      "('old1', 'Song', 'single', '" + library_.string() + "/projects/song', '2000', '2000'),"
      "('old2', 'song!', 'single', '" + library_.string() + "/projects/song/', '2000', '2000'),"
      "('old3', '!!!', 'single', '" + library_.string() + "/projects/', '2000', '2000')");
  // This test makes no "song" folder on disk, so it is the rows alone that mark the name as taken
  // and lead to "song-2".
  EXPECT_EQ(create_project("Song")["folder_path"], library_.string() + "/projects/song-2");
  // The old "!!!" project's subfolders lie right in "projects": "Tracks" must not land in them.
  fs::create_directories(library_ / "projects" / "tracks");
  EXPECT_EQ(create_project("Tracks")["folder_path"], library_.string() + "/projects/tracks-2");
  // Creating projects leaves older rows as they are, down to the slash at the end of the path.
  EXPECT_EQ(scalar("SELECT folder_path FROM projects WHERE id = 'old2'"), library_.string() + "/projects/song/");
}

TEST_F(ProjectsTest, LongNamesAreShortenedOnACharacterBoundary) {
  // A folder name may take 255 bytes on the usual Linux file systems. The limit counts bytes and
  // not characters, which is why the Greek name is tested next to the ASCII one.
  const std::string long_ascii(300, 'a');
  std::string long_greek;
  for (int i = 0; i < 200; ++i) long_greek += "λ";  // two bytes each
  // The slug is 254 times b, then "-tail", so the 255th byte is the dash. Cutting there would
  // leave a name ending in "-".
  const std::string dash_at_cut = std::string(254, 'b') + " tail";

  const Json ascii = create_project(long_ascii);
  EXPECT_EQ(ascii["name"], long_ascii);  // the record keeps the whole name
  EXPECT_EQ(fs::path(ascii["folder_path"].get<std::string>()).filename(), std::string(255, 'a'));
  // The number has to fit within the limit too: the name is cut to 253 bytes to make room for the
  // two of "-2", 255 in all.
  EXPECT_EQ(fs::path(create_project(long_ascii)["folder_path"].get<std::string>()).filename(),
            std::string(253, 'a') + "-2");

  std::string greek_folder;
  for (int i = 0; i < 127; ++i) greek_folder += "λ";  // 254 bytes: the 128th would pass 255
  EXPECT_EQ(fs::path(create_project(long_greek)["folder_path"].get<std::string>()).filename(), greek_folder);

  // A cut that ends on a dash drops it.
  EXPECT_EQ(fs::path(create_project(dash_at_cut)["folder_path"].get<std::string>()).filename(),
            std::string(254, 'b'));
  // Two ASCII projects, one Greek and one with the dash: each shortened name still got its row.
  EXPECT_EQ(ok("get_projects", Json::object()).size(), 4u);
}

TEST_F(ProjectsTest, CreateFailuresKeepWhatWasMadeBefore) {
  // A kind outside the CHECK list: the tree stays, no row.
  const std::string check = error("create_project", {{"name", "Album"}, {"projectType", "album"},
                                                      {"libraryPath", library_.string()}});
  EXPECT_NE(check.find("CHECK constraint failed"), std::string::npos) << check;
  // The tree is there although the insert failed, so folders come before the row and a failed
  // insert does not clear them away.
  EXPECT_TRUE(has_project_tree(library_ / "projects" / "album"));
  EXPECT_EQ(ok("get_projects", Json::object()), Json::array());

  // An artist id that names no artist breaks the foreign key.
  const std::string foreign = error("create_project", {{"name", "Solo"}, {"projectType", "single"},
                                                        {"libraryPath", library_.string()},
                                                        {"primaryArtistId", "no-such-artist"}});
  // The project type is a valid one here, so the refusal can come from nothing but the artist id.
  EXPECT_EQ(foreign, "FOREIGN KEY constraint failed");

  // A library path other than the open library: refused before any folder is made.
  const fs::path blocker = dir_.path() / "plain-file";
  write_file(blocker, "x");
  // The message carries both paths, the one asked for and the one that is open, so the user can
  // see which to change.
  EXPECT_EQ(error("create_project", {{"name", "X"}, {"projectType", "single"}, {"libraryPath", blocker.string()}}),
            "The library folder \"" + blocker.string() + "\" is not the open library, \"" + library_.string() +
                "\"; use that library, or change the library folder in Settings.");

  EXPECT_EQ(ok("get_projects", Json::object()), Json::array());
}

TEST_F(ProjectsTest, WithoutADatabaseNothingIsCreated) {
  library_db_.close();
  EXPECT_EQ(error("create_project", {{"name", "Ghost"}, {"projectType", "single"}, {"libraryPath", library_.string()}}),
            "Database not initialized");
  // The check for an open database must come before the folder is made, or a tree without a
  // project would be left behind.
  EXPECT_FALSE(fs::exists(library_ / "projects" / "ghost"));
  for (const char* command : {"get_projects", "get_project", "update_project", "delete_project"}) {
    // The same bare id serves each command, even update_project without a field to set: the
    // missing database is reported whatever else the arguments hold.
    EXPECT_EQ(error(command, {{"id", "x"}}), "Database not initialized") << command;
  }
}

TEST_F(ProjectsTest, ArgumentsAreReadInTableOrder) {
  // Two things are wrong at once: projectType is missing and libraryPath is a number. The error
  // names projectType because it is read first; another reading order would report libraryPath.
  EXPECT_EQ(error("create_project", {{"name", "A"}, {"libraryPath", 5}}),
            "invalid args `projectType` for command `create_project`: "
            "command create_project missing required key projectType");
  EXPECT_EQ(error("update_project", {{"id", "x"}, {"status", 3}}),
            "invalid args `status` for command `update_project`: invalid type: integer `3`, expected a string");
}

TEST_F(ProjectsTest, UpdateSetsOnlyGivenFields) {
  const Json project = create_project("Old Name");
  const Json id = project["id"];
  // A date far in the past shows whether an update touched modified_date, even when it runs in the
  // same moment as the creation.
  sql("UPDATE projects SET modified_date = '2000-01-01T00:00:00+00:00'");

  // No field: nothing runs, the date stays.
  EXPECT_TRUE(ok("update_project", {{"id", id}, {"notes", nullptr}}).is_null());
  // A null counts as a field not given, so notes: null neither clears the notes nor sets a new
  // date.
  EXPECT_EQ(ok("get_project", {{"id", id}})["modified_date"], "2000-01-01T00:00:00+00:00");

  EXPECT_TRUE(ok("update_project", {{"id", id}, {"name", "New Name"}, {"status", "mixing"}, {"notes", ""}}).is_null());
  const Json updated = ok("get_project", {{"id", id}});
  EXPECT_EQ(updated["name"], "New Name");
  EXPECT_EQ(updated["status"], "mixing");
  EXPECT_EQ(updated["notes"], "");  // an empty text, not null
  EXPECT_EQ(updated["type"], "single");
  EXPECT_EQ(updated["folder_path"], project["folder_path"]);  // the folder keeps the first name
  EXPECT_NE(updated["modified_date"], "2000-01-01T00:00:00+00:00");
  EXPECT_EQ(updated["created_date"], project["created_date"]);

  // A status outside the list changes nothing.
  const std::string check = error("update_project", {{"id", id}, {"status", "done"}, {"name", "Other"}});
  EXPECT_NE(check.find("CHECK constraint failed"), std::string::npos) << check;
  // The good name in the same call was not stored either: an update takes effect as a whole or not
  // at all.
  EXPECT_EQ(ok("get_project", {{"id", id}}), updated);

  // "No artist" sends an empty id: the link goes, where an empty id would break the foreign key.
  const std::string artist = ok("create_artist", {{"name", "Ada"}})["id"];
  ok("update_project", {{"id", id}, {"primaryArtistId", artist}});
  // The link must be seen in place first, or the null after the next update would prove nothing.
  EXPECT_EQ(ok("get_project", {{"id", id}})["primary_artist_id"], artist);
  ok("update_project", {{"id", id}, {"primaryArtistId", ""}});
  EXPECT_TRUE(ok("get_project", {{"id", id}})["primary_artist_id"].is_null());

  // An unknown id answers null.
  EXPECT_TRUE(ok("update_project", {{"id", "nope"}, {"name", "x"}}).is_null());
}

TEST_F(ProjectsTest, ListIsLatestModifiedFirst) {
  EXPECT_EQ(ok("get_projects", Json::object()), Json::array());
  const Json older = create_project("Older");
  const Json newer = create_project("Newer");
  // Two projects made one right after the other may have nearly equal dates, so fixed years settle
  // the order.
  sql("UPDATE projects SET modified_date = '2001-01-01T00:00:00+00:00' WHERE name = 'Older';"
      "UPDATE projects SET modified_date = '2002-01-01T00:00:00+00:00' WHERE name = 'Newer';");
  EXPECT_EQ(ok("get_projects", Json::object())[0]["name"], "Newer");
  const std::string artist = ok("create_artist", {{"name", "Ada"}})["id"];
  // The update stamps the current date, later than 2002, which moves "Older" to the front. The
  // quotes and the line break in the notes make the comparison of texts below cover escaping as
  // well.
  ok("update_project", {{"id", older["id"]}, {"status", "recording"}, {"notes", "a \"quoted\" note\n"},
                        {"primaryArtistId", artist}});
  const Json list = ok("get_projects", Json::object());
  EXPECT_EQ(list[0]["name"], "Older");
  EXPECT_EQ(list[1]["name"], "Newer");
  // Each entry is the record as get_project writes it, key for key in the same order.
  EXPECT_EQ(list[0].dump(), ok("get_project", {{"id", older["id"]}}).dump());
  EXPECT_EQ(list[1].dump(), ok("get_project", {{"id", newer["id"]}}).dump());
}

TEST_F(ProjectsTest, ReadErrorsAreTheDatabaseTexts) {
  EXPECT_EQ(error("get_project", {{"id", "missing"}}), "Query returned no rows");
  create_project("Fine");
  // The year 2999 sorts this row ahead of "Fine". Its name is a blob whose one byte would be a
  // plain "A" as text, yet it is refused by type, and one such row fails the whole list.
  sql("INSERT INTO projects (id, name, type, folder_path, created_date, modified_date) "
      "VALUES ('bad', X'41', 'single', '/x', '2000', '2999')");
  EXPECT_EQ(error("get_projects", Json::object()), "Invalid column type Blob at index: 1, name: name");
  EXPECT_EQ(error("get_project", {{"id", "bad"}}), "Invalid column type Blob at index: 1, name: name");
  // The name has to be mended first, because columns are read in order and the error at index 1
  // would hide the one at index 7. The index counts from zero in record order, where notes is the
  // eighth field.
  sql("UPDATE projects SET name = 'ok', notes = X'ff' WHERE id = 'bad'");
  EXPECT_EQ(error("get_project", {{"id", "bad"}}), "Invalid column type Blob at index: 7, name: notes");
  // The cast gives the same byte the type text, so it passes the type check and fails one step
  // later: 0xFF cannot occur in UTF-8.
  sql("UPDATE projects SET notes = CAST(X'ff' AS TEXT) WHERE id = 'bad'");
  EXPECT_EQ(error("get_project", {{"id", "bad"}}),
            "Conversion error from type Text at index: 7, invalid utf-8 sequence of 1 bytes from index 0");
}

TEST_F(ProjectsTest, DeleteRemovesTheRowTheDependentsAndTheOwnFolder) {
  const Json project = create_project("Doomed");
  const fs::path folder = project["folder_path"].get<std::string>();
  // With a file inside, the folder can go only if its contents are removed too.
  write_file(folder / "tracks" / "a.wav", "RIFF");
  // The track row hangs on the project by project_id and must vanish with it.
  sql("INSERT INTO tracks (id, project_id, title, created_date, modified_date) VALUES ('t1', '" +
      project["id"].get<std::string>() + "', 'T', 'x', 'x')");

  EXPECT_TRUE(ok("delete_project", {{"id", project["id"]}}).is_null());
  EXPECT_FALSE(fs::exists(folder));
  // Removal stops at the project's own folder; the parent stays for the other projects.
  EXPECT_TRUE(fs::is_directory(library_ / "projects"));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM tracks"), "0");
  EXPECT_EQ(error("get_project", {{"id", project["id"]}}), "Query returned no rows");

  // Unknown ids and folders already gone answer null.
  EXPECT_TRUE(ok("delete_project", {{"id", "nope"}}).is_null());
  const Json handmade = create_project("Handmade");
  fs::remove_all(handmade["folder_path"].get<std::string>());
  EXPECT_TRUE(ok("delete_project", {{"id", handmade["id"]}}).is_null());
  EXPECT_EQ(ok("get_projects", Json::object()), Json::array());
}

// Rows from before folders were unique may share one.
TEST_F(ProjectsTest, DeleteKeepsAFolderThatAnotherProjectShares) {
  const Json first = create_project("My Song");
  const std::string folder_text = first["folder_path"];
  // The second row has another id and name; the equal folder_path alone makes the folder shared.
  sql("INSERT INTO projects (id, name, type, folder_path, created_date, modified_date) "
      "VALUES ('old', 'my song!', 'single', '" + folder_text + "', '2000', '2000')");
  const fs::path folder = folder_text;
  write_file(folder / "artwork" / "cover.png", "png");

  EXPECT_TRUE(ok("delete_project", {{"id", first["id"]}}).is_null());
  EXPECT_EQ(read_file(folder / "artwork" / "cover.png"), "png");
  EXPECT_EQ(ok("get_projects", Json::object()).size(), 1u);

  // Once the folder is its own, the last project takes it along.
  EXPECT_TRUE(ok("delete_project", {{"id", "old"}}).is_null());
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(ProjectsTest, DeleteNeverRemovesTheProjectsFolder) {
  const Json other = create_project("Other");
  // A "tracks" folder right inside "projects" makes the parent look partly like a project of its
  // own, as an old project without a slug would have left it.
  fs::create_directories(library_ / "projects" / "tracks");
  sql("INSERT INTO projects (id, name, type, folder_path, created_date, modified_date) "
      "VALUES ('empty-slug', '!!!', 'single', '" + library_.string() + "/projects/', '2000', '2000')");
  // Sits in the other project's folder and would be lost if the whole "projects" folder were
  // removed.
  const fs::path other_file = fs::path(other["folder_path"].get<std::string>()) / "tracks" / "keep.wav";
  write_file(other_file, "audio");

  EXPECT_TRUE(ok("delete_project", {{"id", "empty-slug"}}).is_null());
  EXPECT_EQ(read_file(other_file), "audio");
  EXPECT_TRUE(fs::is_directory(library_ / "projects" / "tracks"));
  EXPECT_EQ(ok("get_projects", Json::object()), Json::array({other}));

  // Even as the last project, its folder is the whole "projects" folder.
  ok("delete_project", {{"id", other["id"]}});
  // No other project is left now, so sharing cannot be what saves the folder. The guard has to
  // recognise the "projects" folder itself.
  sql("INSERT INTO projects (id, name, type, folder_path, created_date, modified_date) "
      "VALUES ('alone', '...', 'single', '" + library_.string() + "/projects/', '2000', '2000')");
  ok("delete_project", {{"id", "alone"}});
  EXPECT_TRUE(fs::is_directory(library_ / "projects"));
}

TEST_F(ProjectsTest, DeleteKeepsFoldersOutsideThisLibrary) {
  // A row whose folder lies elsewhere, as an older library may hold.
  const fs::path elsewhere = dir_.path() / "Elsewhere";
  // The stray folder gets the full project tree, so that its place outside the library is the one
  // reason to keep it.
  for (const char* sub : {"tracks", "artwork", "documents", "exports"}) {
    fs::create_directories(elsewhere / "projects" / "stray" / sub);
  }
  library_db_.add_project("stray", (elsewhere / "projects" / "stray").string());
  EXPECT_TRUE(ok("delete_project", {{"id", "stray"}}).is_null());
  EXPECT_TRUE(has_project_tree(elsewhere / "projects" / "stray"));
}

TEST(ProjectFolderGuard, RemovesOnlyAFolderOfItsOwn) {
  testing::TempDir dir;
  const fs::path root = dir.path() / "lib" / "projects";
  // Just "a" is made on disk. The guard must also judge paths that do not exist, such as "b" and
  // "new".
  fs::create_directories(root / "a");
  fs::create_directory_symlink(root / "a", dir.path() / "link-to-a");
  const std::string a = (root / "a").string();
  // Comparing the paths as plain text would get several of these wrong. "a/../../../outside"
  // begins with the projects folder but climbs from a past projects and lib, ending beside the
  // library. "//./a/" and the link are other ways to write a. A folder with another project's
  // folder inside is refused as well, since removing it would take the inner one along.
  const struct {
    const char* description;
    std::string folder;
    std::vector<std::string> others;
    bool own;
  } cases[] = {
      {"a folder of its own", a, {(root / "b").string()}, true},
      {"no other projects", a, {}, true},
      {"a folder that does not exist yet", (root / "new").string(), {a}, true},
      {"the projects folder itself", root.string() + "/", {}, false},
      {"the projects folder without the slash", root.string(), {}, false},
      {"the library above it", (root / "..").string(), {}, false},
      {"a folder beside the library", (dir.path() / "other" / "projects" / "a").string(), {}, false},
      {"leaving through dot-dot", a + "/../../../outside", {}, false},
      {"shared with another project", a, {a}, false},
      {"shared under another spelling", a, {root.string() + "//./a/"}, false},
      {"shared through a link", a, {(dir.path() / "link-to-a").string()}, false},
      {"holding another project's folder", a, {a + "/projects/inner"}, false},
      {"an empty path", "", {}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(project_folder_is_own(c.folder, root, c.others), c.own) << c.description;
  }
}

// Makes a folder's entries impossible to remove for the life of the object:
// the immutable flag for root, which ignores permissions; read-only otherwise.
class Undeletable {
 public:
  explicit Undeletable(fs::path folder) : folder_(std::move(folder)) { toggle(true); }
  // The lock has to come off again, or the temporary library could not be cleared away after the
  // test.
  ~Undeletable() { toggle(false); }
  // Stays false where the lock could not be set, for instance on a file system without the
  // immutable flag; the test must ask before it relies on the lock.
  bool active() const { return active_; }

 private:
  void toggle(bool on) {
    if (geteuid() != 0) {
      // Removing an entry needs write permission on the folder that holds it, not on the entry.
      // Taking that away from the owner is enough, while read and execute let the folder still be
      // listed and entered.
      fs::permissions(folder_, on ? fs::perms::owner_read | fs::perms::owner_exec : fs::perms::owner_all);
      active_ = on;
      return;
    }
    // The flags are read and set through an open descriptor, and a folder can be opened for
    // reading only.
    const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      // Changes the one bit and keeps the other flags as they were read, because the set call
      // writes the whole value back.
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      // Becomes true only if the call succeeded while switching on. Switching off gives false in
      // either case.
      active_ = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0 && on;
    }
    ::close(fd);
  }
  fs::path folder_;
  bool active_ = false;
};

TEST_F(ProjectsTest, AFailedFolderRemovalIsReportedAfterTheRowIsGone) {
  const Json project = create_project("Stuck");
  const fs::path folder = project["folder_path"].get<std::string>();
  write_file(folder / "tracks" / "a.wav", "RIFF");
  std::string failure;
  {
    // The inner block ends the lock right after the command, before the checks below and before
    // the fixture clears up. A skip leaves the test from inside the block, which runs the
    // destructor too.
    Undeletable lock(folder / "tracks");
    if (!lock.active()) GTEST_SKIP() << "this file system cannot make a folder undeletable";
    failure = error("delete_project", {{"id", project["id"]}});
  }
  // Which text appears depends on the user: root meets the immutable flag and gets error 1, others
  // lack write permission and get error 13.
  EXPECT_TRUE(failure == "Project deleted from database but folder removal failed: Operation not permitted (os error 1)" ||
              failure == "Project deleted from database but folder removal failed: Permission denied (os error 13)")
      << failure;
  // The row goes before the folder, so a removal that fails still leaves the project out of the
  // list, and its files stay on disk.
  EXPECT_EQ(ok("get_projects", Json::object()), Json::array());
  EXPECT_TRUE(fs::exists(folder / "tracks" / "a.wav"));
}

}  // namespace
}  // namespace nubo
