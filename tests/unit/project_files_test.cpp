// Attachment commands through the dispatcher on a temporary library: copies
// and their names, covers, removal, listing and the missing-file check.

#include <map>

#include "commands/files/project_file_commands.hpp"
#include "support/library_fixture.hpp"

namespace nubo {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;
using testing::LibraryTest;

// Creates one project before each test body. Its name gives the base my_album_, where the space
// and the "!" each became an underscore; a further underscore joins the rest, hence
// my_album__cover and my_album__02 below.
class ProjectFilesTest : public LibraryTest {
 protected:
  ProjectFilesTest() {
    project_ = create_project("My Album!", "lp");
    project_id_ = project_["id"].get<std::string>();
    // Taken from the reply's folder_path, so the tests do not rebuild how a project folder is
    // named.
    artwork_ = fs::path(project_["folder_path"].get<std::string>()) / "artwork";
  }

  // A source file outside the library.
  fs::path source(const std::string& name, const std::string& content = "image bytes") {
    const fs::path path = dir_.path() / "sources" / name;
    write_file(path, content);
    return path;
  }

  // By default the cover is not asked for, so a file that becomes the cover does so by the
  // command's own rule. Missing notes are sent as a JSON null, not left out.
  Json add(const fs::path& path, const std::string& type = "artwork_cover", bool cover = false,
           const std::optional<std::string>& notes = std::nullopt) {
    return ok("add_project_file", {{"projectId", project_id_},
                                   {"filePath", path.string()},
                                   {"fileType", type},
                                   {"notes", notes ? Json(*notes) : Json()},
                                   {"setAsCover", cover}});
  }

  // Reads the stored id straight from the project row, so a test can see an id that matches no
  // listed file.
  std::optional<std::string> cover_id() {
    return scalar("SELECT cover_file_id FROM projects WHERE id = '" + project_id_ + "'");
  }

  Json files() { return ok("get_project_files", {{"projectId", project_id_}}); }

  Json project_;
  std::string project_id_;
  fs::path artwork_;
};

TEST_F(ProjectFilesTest, FirstFileBecomesTheCoverAndLaterOnesAreNumbered) {
  const Json first = add(source("Front.JPG", "front"), "artwork_cover", false, "the front");
  // Collecting the keys into a vector checks the order of the reply's fields as well as their
  // names.
  std::vector<std::string> keys;
  for (const auto& item : first.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "project_id", "filename", "file_path", "file_type", "mime_type",
                                            "size_bytes", "notes", "created_date", "is_cover"}));
  EXPECT_EQ(first["project_id"], project_id_);
  EXPECT_EQ(first["filename"], "my_album__cover.jpg");
  EXPECT_EQ(first["file_path"], (artwork_ / "my_album__cover.jpg").string());
  EXPECT_EQ(first["file_type"], "artwork_cover");
  EXPECT_EQ(first["mime_type"], "image/jpeg");
  // The length of "front", the content written to the source.
  EXPECT_EQ(first["size_bytes"], 5);
  EXPECT_EQ(first["notes"], "the front");
  // The call passed setAsCover as false; with no artwork rows yet, the file becomes the cover
  // anyway.
  EXPECT_EQ(first["is_cover"], true);
  EXPECT_EQ(read_file(artwork_ / "my_album__cover.jpg"), "front");
  EXPECT_EQ(cover_id(), first["id"].get<std::string>());
  EXPECT_EQ(scalar("SELECT original_filename FROM files WHERE id = '" + first["id"].get<std::string>() + "'"),
            "Front.JPG");

  // One artwork row exists, so this file takes number 1 + 1, padded to two digits: 02. The first
  // file stays the cover.
  const Json second = add(source("Shot.PNG"), "artwork_promo");
  EXPECT_EQ(second["filename"], "my_album__02.png");
  EXPECT_EQ(second["mime_type"], "image/png");
  EXPECT_EQ(second["is_cover"], false);
  EXPECT_TRUE(second["notes"].is_null());
  EXPECT_EQ(cover_id(), first["id"].get<std::string>());

  // Listed by type, then creation time, with the cover flag from the project.
  EXPECT_EQ(files(), Json::array({first, second}));
}

TEST_F(ProjectFilesTest, ANewCoverWhoseNameIsTakenGetsAnIdInItsName) {
  const Json first = add(source("a.png", "first"));
  // Asking for the cover makes the wanted name my_album__cover.png, which the first file holds.
  // Neither copy may overwrite the other.
  const Json second = add(source("b.png", "second"), "artwork_cover", true);
  const std::string id6 = second["id"].get<std::string>().substr(0, 6);
  EXPECT_EQ(second["filename"], "my_album__" + id6 + "_cover.png");
  EXPECT_EQ(read_file(artwork_ / "my_album__cover.png"), "first");
  EXPECT_EQ(read_file(artwork_ / second["filename"].get<std::string>()), "second");
  EXPECT_EQ(cover_id(), second["id"].get<std::string>());

  // Both files have the same type, so creation time decides: the first added is listed first and
  // has lost the flag to the second.
  const Json listed = files();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0]["is_cover"], false);
  EXPECT_EQ(listed[1]["is_cover"], true);

  // A numbered name that is taken gets the id too.
  write_file(artwork_ / "my_album__03.gif", "squatter");
  // With two artwork rows the wanted number is 03. A file on disk is enough to block the name,
  // even though it has no row.
  const Json third = add(source("c.gif"), "artwork_other");
  EXPECT_EQ(third["filename"], "my_album__" + third["id"].get<std::string>().substr(0, 6) + "_03.gif");
  EXPECT_EQ(read_file(artwork_ / "my_album__03.gif"), "squatter");
}

TEST_F(ProjectFilesTest, NamesAndTypesFollowTheExtension) {
  add(source("seed.png"));  // the cover, so later files are numbered
  // Each case adds one artwork row, so the numbers rise by one and adding or moving a case changes
  // the expected names after it. Without an extension the name still ends in a dot, and an
  // unlisted extension such as bmp stays in the name while its type falls back to
  // application/octet-stream.
  const struct {
    const char* source;
    const char* filename;
    const char* mime;
  } cases[] = {
      {"noext", "my_album__02.", "application/octet-stream"},
      {".hidden", "my_album__03.", "application/octet-stream"},
      {"Booklet.PDF", "my_album__04.pdf", "application/pdf"},
      {"stems.tar.ZIP", "my_album__05.zip", "application/zip"},
      {"x.jpeg", "my_album__06.jpeg", "image/jpeg"},
      {"x.webp", "my_album__07.webp", "image/webp"},
      {"x.TIF", "my_album__08.tif", "image/tiff"},
      {"x.tiff", "my_album__09.tiff", "image/tiff"},
      {"x.bmp", "my_album__10.bmp", "application/octet-stream"},
      {"trailing.", "my_album__11.", "application/octet-stream"},
  };
  for (const auto& c : cases) {
    const Json added = add(source(c.source), "artwork_other");
    EXPECT_EQ(added["filename"], c.filename) << c.source;
    EXPECT_EQ(added["mime_type"], c.mime) << c.source;
    EXPECT_TRUE(fs::is_regular_file(artwork_ / c.filename)) << c.source;
  }
}

TEST(SourceFileNames, TakeTheLastComponent) {
  // Trailing slashes and a final "." are skipped, while a final ".." gives no name. A dot at the
  // very start opens no extension, so .hidden has none, but in ..double the last dot is the second
  // character and does. Lower-casing covers letters beyond ASCII: ÉPS gives éps.
  const struct {
    const char* path;
    const char* name;
    const char* extension;
  } cases[] = {
      {"/a/b/Cover.PNG", "Cover.PNG", "png"},
      {"/a/b/dir/", "dir", ""},
      {"/a/b/./", "b", ""},
      {"/a/..", "", ""},
      {"/", "", ""},
      {"", "", ""},
      {"plain", "plain", ""},
      {"/x/.hidden", ".hidden", ""},
      {"/x/..double", "..double", "double"},
      {"/x/ARCHIVE.TAR.GZ", "ARCHIVE.TAR.GZ", "gz"},
      {"/x/Ça.ÉPS", "Ça.ÉPS", "éps"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(source_file_name(c.path), c.name) << c.path;
    EXPECT_EQ(file_extension(source_file_name(c.path)), c.extension) << c.path;
  }
}

TEST_F(ProjectFilesTest, AnyFileTypeIsNumberedByTheArtworkCount) {
  // Without artwork rows a document still becomes the cover.
  const Json document = add(source("liner.pdf"), "document");
  EXPECT_EQ(document["filename"], "my_album__cover.pdf");
  EXPECT_EQ(document["is_cover"], true);
  // Documents are not artwork, so the count is still 0 and the next file is the cover too.
  const Json other = add(source("notes.txt"), "other");
  EXPECT_EQ(other["filename"], "my_album__cover.txt");
  EXPECT_EQ(other["is_cover"], true);
  const Json art = add(source("a.png"), "artwork_cover", true);
  // Four files will be attached, but just one existing row is artwork, so the number is 1 + 1 = 02
  // and the chosen cover stays.
  const Json next = add(source("b.png"), "document");
  EXPECT_EQ(next["filename"], "my_album__02.png");
  EXPECT_EQ(next["is_cover"], false);
  EXPECT_EQ(cover_id(), art["id"].get<std::string>());
}

TEST_F(ProjectFilesTest, FailuresNameTheirStep) {
  const fs::path png = source("x.png");
  // The text before the colon tells which step failed; the rest is the error from the database or
  // the system.
  EXPECT_EQ(error("add_project_file", {{"projectId", "nope"}, {"filePath", png.string()}, {"fileType", "artwork_cover"},
                                       {"setAsCover", false}}),
            "Project not found: Query returned no rows");

  EXPECT_EQ(error("add_project_file", {{"projectId", project_id_}, {"filePath", (dir_.path() / "absent.png").string()},
                                       {"fileType", "artwork_cover"}, {"setAsCover", false}}),
            "Failed to copy artwork: No such file or directory (os error 2)");
  // The failed copy left no row behind, so copying has to succeed before a row may remain.
  EXPECT_EQ(files(), Json::array());

  // An artwork folder blocked by a file.
  const Json blocked = create_project("Blocked");
  // remove_all accepts a path that does not exist, so this works whether or not the project came
  // with the folder. The file written next then holds the folder's name.
  fs::remove_all(blocked["folder_path"].get<std::string>() + "/artwork");
  write_file(blocked["folder_path"].get<std::string>() + "/artwork", "file");
  EXPECT_EQ(error("add_project_file", {{"projectId", blocked["id"]}, {"filePath", png.string()},
                                       {"fileType", "artwork_cover"}, {"setAsCover", false}}),
            "Failed to create artwork dir: Not a directory (os error 20)");

  // A missing setAsCover is an error of its own and is not read as false.
  EXPECT_EQ(error("add_project_file", {{"projectId", project_id_}, {"filePath", png.string()},
                                       {"fileType", "artwork_cover"}}),
            "invalid args `setAsCover` for command `add_project_file`: "
            "command add_project_file missing required key setAsCover");
}

// Every file below `folder` with its bytes.
std::map<std::string, std::string> folder_contents(const fs::path& folder) {
  // Directory iteration has no fixed order; the map sorts by path, so two snapshots compare equal
  // when their content is equal.
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // Folders are recorded with a marker, so an empty folder left behind shows up as a difference
    // too.
    contents[entry.path().string()] = entry.is_regular_file() ? read_file(entry.path()) : "(folder)";
  }
  return contents;
}

TEST_F(ProjectFilesTest, ARefusedFileLeavesTheProjectFolderAsItWas) {
  add(source("kept.png", "kept"));
  const fs::path folder = project_["folder_path"].get<std::string>();
  const auto before = folder_contents(folder);
  const fs::path png = source("x.png");
  // Asks for the cover, whose name kept.png already holds, so a failed attempt that touched that
  // file would change the snapshot.
  const auto attempt = [&](const std::string& type) {
    return error("add_project_file", {{"projectId", project_id_}, {"filePath", png.string()}, {"fileType", type},
                                      {"setAsCover", true}});
  };

  const std::string types = "audio_master, audio_stem, audio_session, audio_bounce, audio_mix, artwork_cover, "
                            "artwork_promo, artwork_other, artist_photo, document, other";
  // An unknown word, an empty text and a wrong case are refused alike: types match exactly.
  for (const char* type : {"audio", "", "Artwork_Cover"}) {
    EXPECT_EQ(attempt(type), "The file type \"" + std::string(type) + "\" is not one Nubo knows; use one of: " +
                                 types + ".");
  }
  // A row the database refuses for any other cause takes its copy with it.
  sql("CREATE TRIGGER refuse_files BEFORE INSERT ON files BEGIN SELECT RAISE(ABORT, 'no room for rows'); END");
  // "document" is a known type, so this call passes the type check and fails at the insert. Part
  // of the text is searched for, as the command may put its own words around it.
  EXPECT_NE(attempt("document").find("no room for rows"), std::string::npos);
  EXPECT_EQ(folder_contents(folder), before);
  EXPECT_EQ(files().size(), 1u);

  // Each listed type is one the database takes.
  sql("DROP TRIGGER refuse_files");
  // The same source serves every type, which works because adding copies the file and leaves the
  // source in place.
  for (const char* type : kProjectFileTypes) EXPECT_EQ(add(png, type)["file_type"], type);
}

TEST_F(ProjectFilesTest, AddingAnAttachedCopyAgainLeavesTheOriginal) {
  const Json first = add(source("a.png", "original"));
  // Its own path is the first choice of name, taken, so the new copy gets an id in its name.
  const Json again = add(artwork_ / "my_album__cover.png", "artwork_cover", true);
  // The source is also the wanted target here; opening it for writing would have emptied the bytes
  // about to be copied.
  EXPECT_EQ(read_file(artwork_ / "my_album__cover.png"), "original");
  EXPECT_EQ(read_file(again["file_path"].get<std::string>()), "original");
  EXPECT_EQ(first["size_bytes"], again["size_bytes"]);
}

TEST_F(ProjectFilesTest, SetCoverStoresAnyIdUnchecked) {
  const Json a = add(source("a.png"));
  const Json b = add(source("b.png"));
  // The first file was the cover by default, so this moves the flag from a to b.
  EXPECT_TRUE(ok("set_project_cover", {{"projectId", project_id_}, {"fileId", b["id"]}}).is_null());
  EXPECT_EQ(files()[1]["is_cover"], true);
  EXPECT_EQ(files()[0]["is_cover"], false);

  // An unknown project changes nothing and still answers null.
  EXPECT_TRUE(ok("set_project_cover", {{"projectId", "nope"}, {"fileId", a["id"]}}).is_null());
  EXPECT_EQ(cover_id(), b["id"].get<std::string>());

  // Another project's file is stored anyway; then no listed file is the cover.
  const Json other = create_project("Other");
  const Json foreign = ok("add_project_file", {{"projectId", other["id"]}, {"filePath", source("c.png").string()},
                                               {"fileType", "artwork_cover"}, {"setAsCover", false}});
  ok("set_project_cover", {{"projectId", project_id_}, {"fileId", foreign["id"]}});
  EXPECT_EQ(cover_id(), foreign["id"].get<std::string>());
  // The flag comes from comparing ids, so a stored id outside this project's list leaves every
  // entry false.
  for (const Json& file : files()) EXPECT_EQ(file["is_cover"], false);
}

TEST_F(ProjectFilesTest, RemovingTheCoverClearsItAndDeletesTheCopy) {
  const Json cover = add(source("a.png"));
  const Json second = add(source("b.png"));
  const fs::path cover_path = cover["file_path"].get<std::string>();

  EXPECT_TRUE(ok("remove_project_file", {{"fileId", cover["id"]}, {"projectId", project_id_}}).is_null());
  EXPECT_FALSE(fs::exists(cover_path));
  EXPECT_FALSE(cover_id().has_value());
  // The remaining file is unchanged, is_cover still false: removing the cover does not promote
  // another file.
  EXPECT_EQ(files(), Json::array({second}));

  // With the wrong project id the row still goes, the own project keeps a dangling cover id.
  ok("set_project_cover", {{"projectId", project_id_}, {"fileId", second["id"]}});
  const Json other = create_project("Other");
  ok("remove_project_file", {{"fileId", second["id"]}, {"projectId", other["id"]}});
  EXPECT_EQ(files(), Json::array());
  EXPECT_EQ(cover_id(), second["id"].get<std::string>());
  // The copy is deleted although the call named another project, so the file to delete is found
  // from the row, not from the projectId argument.
  EXPECT_FALSE(fs::exists(second["file_path"].get<std::string>()));

  // Unknown ids, and rows whose file is already gone, answer null.
  EXPECT_TRUE(ok("remove_project_file", {{"fileId", "nope"}, {"projectId", project_id_}}).is_null());
  const Json third = add(source("c.png"));
  fs::remove(third["file_path"].get<std::string>());
  // A file already missing from disk must not stop the row from going, or the entry could not be
  // removed from the list.
  EXPECT_TRUE(ok("remove_project_file", {{"fileId", third["id"]}, {"projectId", project_id_}}).is_null());
  EXPECT_EQ(files(), Json::array());
}

TEST_F(ProjectFilesTest, RemovalDeletesOnlyTheProjectsOwnRegularFiles) {
  const fs::path folder = project_["folder_path"].get<std::string>();
  const testing::TempDir outside;
  write_file(outside.path() / "master.wav", "the user's master");
  write_file(outside.path() / "notes.pdf", "the user's notes");
  write_file(outside.path() / "climb.png", "reached by dots");
  fs::remove_all(folder / "documents");
  // From here on, folder/documents/x reads as a path inside the project but leads to the outside
  // folder.
  fs::create_symlink(outside.path(), folder / "documents");
  fs::create_symlink(outside.path() / "notes.pdf", folder / "artwork-link.pdf");
  pick(outside.path() / "master.wav");  // chosen in the file dialog
  // Rows as a master used in place and attachments would leave them.
  const Json track = ok("create_track", {{"input", {{"project_id", project_id_}, {"title", "Song"},
                                                    {"master_file_path", (folder / "documents" / "master.wav").string()}}}});
  // The dereference relies on create_track having stored a master file; without one the optional
  // would be empty.
  const std::string master_id = *scalar("SELECT master_file_id FROM tracks WHERE id = '" + track["id"].get<std::string>() + "'");
  // Three ways out of the project: through a linked folder, through a link that is itself the
  // file, and by dots. The last climbs from artwork to the project folder, its parent and the
  // parent above, then down to the outside folder. Its text still begins with the project folder,
  // so comparing the start of the path would accept it.
  sql("INSERT INTO files (id, project_id, filename, original_filename, file_path, file_type, created_date) VALUES "
      "('through-link', '" + project_id_ + "', 'n.pdf', 'n.pdf', '" + (folder / "documents" / "notes.pdf").string() + "', 'other', '1'),"
      "('a-link', '" + project_id_ + "', 'l.pdf', 'l.pdf', '" + (folder / "artwork-link.pdf").string() + "', 'other', '1'),"
      "('dots', '" + project_id_ + "', 'c.png', 'c.png', '" + folder.string() + "/artwork/../../../" +
      fs::relative(outside.path(), folder.parent_path().parent_path()).string() + "/climb.png', 'other', '1')");
  for (const char* id : {"through-link", "a-link", "dots"}) {
    // Keeping the file is not reported: the answer is null, as for a normal removal.
    EXPECT_TRUE(ok("remove_project_file", {{"fileId", id}, {"projectId", project_id_}}).is_null()) << id;
  }
  // A master's row may go; its file stays wherever it lies.
  ok("remove_project_file", {{"fileId", master_id}, {"projectId", project_id_}});
  // Counts the whole table, so the three inserted rows and the master's row are gone while their
  // files are checked below.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM files"), "0");
  EXPECT_EQ(read_file(outside.path() / "master.wav"), "the user's master");
  EXPECT_EQ(read_file(outside.path() / "notes.pdf"), "the user's notes");
  EXPECT_EQ(read_file(outside.path() / "climb.png"), "reached by dots");
  // is_symlink looks at the link itself, so this shows that the link was kept and not just its
  // target.
  EXPECT_TRUE(fs::is_symlink(folder / "artwork-link.pdf"));

  // The project's own copy still goes.
  const Json own = add(source("own.png"));
  ok("remove_project_file", {{"fileId", own["id"]}, {"projectId", project_id_}});
  EXPECT_FALSE(fs::exists(own["file_path"].get<std::string>()));
}

TEST_F(ProjectFilesTest, ListReadsSizesAndFailsOnABadRow) {
  // An unknown project gives an empty list, not an error.
  EXPECT_EQ(ok("get_project_files", {{"projectId", "nope"}}), Json::array());
  // 5000000000 does not fit in 32 bits, so a narrower size would come back changed. The paths do
  // not exist: sizes come from the rows, not from the disk.
  sql("INSERT INTO files (id, project_id, filename, original_filename, file_path, file_type, size_bytes, created_date) "
      "VALUES ('big', '" + project_id_ + "', 'big.zip', 'big.zip', '/x/big.zip', 'other', 5000000000, '2000'),"
      "       ('nosize', '" + project_id_ + "', 'n.png', 'n.png', '/x/n.png', 'artwork_promo', NULL, '2001')");
  const Json listed = files();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0]["id"], "nosize");  // artwork_promo sorts before other
  EXPECT_TRUE(listed[0]["size_bytes"].is_null());
  EXPECT_TRUE(listed[0]["mime_type"].is_null());
  EXPECT_EQ(listed[1]["size_bytes"].get<std::int64_t>(), 5000000000);
  EXPECT_EQ(listed[1]["is_cover"], false);

  // SQLite keeps this text as text. One such row fails the whole list instead of being left out,
  // so the user cannot mistake a partial list for a full one.
  sql("UPDATE files SET size_bytes = 'large' WHERE id = 'big'");
  EXPECT_EQ(error("get_project_files", {{"projectId", project_id_}}),
            "Invalid column type Text at index: 5, name: size_bytes");
}

TEST_F(ProjectFilesTest, VerifyReportsAttachmentsAndMastersGoneFromDisk) {
  EXPECT_EQ(ok("verify_project_files", {{"projectId", project_id_}}), Json::array());

  const Json kept = add(source("kept.png"));
  const Json lost = add(source("lost.png"));
  fs::remove(lost["file_path"].get<std::string>());

  const fs::path master = fs::path(project_["folder_path"].get<std::string>()) / "tracks" / "song.wav";
  write_file(master, "RIFF");
  const fs::path moved = fs::path(project_["folder_path"].get<std::string>()) / "tracks" / "moved.wav";
  // None of these rows has a project id; they are found through track t1. m1 exists and m2 does
  // not. The dir row points at an existing folder and is not reported, so being there is the test,
  // not being a regular file. The broken row has a blob as its filename and is skipped, although
  // its path is missing: unlike the list, this check does not fail on a bad row.
  sql("INSERT INTO tracks (id, project_id, title, created_date, modified_date) VALUES ('t1', '" + project_id_ +
      "', 'Song', 'x', 'x');"
      "INSERT INTO files (id, track_id, filename, original_filename, file_path, file_type, created_date) VALUES "
      "('m1', 't1', 'song.wav', 'song.wav', '" + master.string() + "', 'audio_master', 'x'),"
      "('m2', 't1', 'moved.wav', 'moved.wav', '" + moved.string() + "', 'audio_master', 'x'),"
      "('dir', 't1', 'tracks', 'tracks', '" + master.parent_path().string() + "', 'other', 'x'),"
      "('under', 't1', 'x', 'x', '" + master.string() + "/x', 'other', 'x'),"
      "('broken', 't1', X'41', 'x', '/nowhere', 'other', 'x')");

  const Json missing = ok("verify_project_files", {{"projectId", project_id_}});
  // Keyed by id because the order of the report is not part of the test.
  std::map<std::string, Json> by_id;
  for (const Json& item : missing) by_id[item["file_id"].get<std::string>()] = item;
  // The three are lost, m2 and under; the dump shows the reply when the count is off.
  EXPECT_EQ(by_id.size(), 3u) << missing.dump();
  EXPECT_EQ(by_id.count(lost["id"].get<std::string>()), 1u);
  // Compares the whole object, so a field added to or dropped from the report fails here.
  EXPECT_EQ(by_id["m2"], (Json{{"file_id", "m2"}, {"filename", "moved.wav"}, {"file_path", moved.string()},
                               {"file_type", "audio_master"}}));
  EXPECT_EQ(by_id.count("under"), 1u);  // a path below a file cannot be examined
  EXPECT_EQ(by_id.count(kept["id"].get<std::string>()), 0u);

  // Masters belong to tracks, so the attachment list never shows them.
  EXPECT_EQ(files().size(), 2u);
  // Another project's check sees none of this.
  const Json other = create_project("Other");
  EXPECT_EQ(ok("verify_project_files", {{"projectId", other["id"]}}), Json::array());
}

TEST_F(ProjectFilesTest, WithoutADatabaseEveryCommandSaysSo) {
  // The project was made while the database was open, so its id is real and just the closed
  // connection can cause the error.
  library_db_.close();
  // One set of arguments holds the keys of all five commands; keys a command does not use are
  // accepted. /x need not exist, since the missing database is reported before the file matters.
  const Json args = {{"projectId", project_id_}, {"fileId", "f"}, {"filePath", "/x"}, {"fileType", "other"},
                     {"setAsCover", false}};
  for (const char* command :
       {"get_project_files", "add_project_file", "set_project_cover", "remove_project_file", "verify_project_files"}) {
    EXPECT_EQ(error(command, args), "Database not initialized") << command;
  }
}

}  // namespace
}  // namespace nubo
