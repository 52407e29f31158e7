// Artist commands through the dispatcher on a temporary library: records,
// reads, changes, deletion with its foreign-key effects, and picture storage.

#include <gtest/gtest.h>

#include "support/address_book_fixture.hpp"

namespace nubo {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;
using testing::AddressBookTest;

// Drives the artist commands by name and compares their JSON answers with what SQL finds in the
// same database. ArtistsTest adds shorthands that create an artist and read it back, so a write
// can be judged by a later read. ArtistImageTest builds on it with a picture in a temporary folder
// of its own, and judges a save by the answered path, the bytes on disk and the stored image_path.
// Where a test must see modified_date move, it first sets the column to kOld through SQL, which
// spares waiting on the clock.
class ArtistsTest : public AddressBookTest {
 protected:
  std::string create_named(const std::string& name) {
    // The command answers with the whole new record, so the id it made is taken from there;
    // get<std::string> throws if that id is not text.
    return ok("create_artist", {{"name", name}})["id"].get<std::string>();
  }
  Json artist(const std::string& id) { return ok("get_artist", {{"id", id}}); }
};

TEST_F(ArtistsTest, CreateWithOnlyANameWritesEveryKey) {
  const Json created = ok("create_artist", {{"name", "Ada"}});
  // Keys are gathered in the order the answer gives them and compared as a sequence, so a column
  // that is added, dropped or moved fails here. The expected order is not alphabetical, which
  // means Json must keep insertion order.
  std::vector<std::string> keys;
  for (const auto& [key, value] : created.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "bio", "genres", "email", "phone", "website", "instagram",
                                            "youtube_url", "spotify_url", "apple_music_url", "label", "country",
                                            "city", "image_path", "active", "notes", "created_date",
                                            "modified_date", "created_by", "modified_by"}));
  // Of the 21 keys, seven have a value without being asked for or come from the name: id, name,
  // active, the two dates and the two authors. The other 14 must be present as null, not left out.
  int nulls = 0;
  for (const auto& [key, value] : created.items()) nulls += value.is_null() ? 1 : 0;
  EXPECT_EQ(nulls, 14);
  EXPECT_EQ(created["active"], true);
  EXPECT_EQ(created["created_date"], created["modified_date"]);
  EXPECT_EQ(created["created_by"], "nubo");
  EXPECT_EQ(artist(created["id"]), created);
  // SQL looks at the storage itself: active must be the integer 1 and the texts that were not
  // given real NULLs, which an empty string would not satisfy.
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM artists WHERE active = 1 AND image_path IS NULL AND bio IS NULL "
                     "AND modified_by = 'nubo'"),
            1);
  // The same name twice makes two artists.
  EXPECT_NE(create_named("Ada"), created["id"]);
}

TEST_F(ArtistsTest, CreateStoresEachTextInItsColumn) {
  // The values differ from one another, so a swapped pair shows in the checks below. The three
  // link arguments go in as camelCase and come back as snake_case columns.
  const Json args = {{"name", "Ada"},       {"bio", ""},          {"genres", "jazz, soul"}, {"email", "a@x"},
                     {"phone", "1"},        {"website", "w"},     {"instagram", "@ada"},    {"youtubeUrl", "yt"},
                     {"spotifyUrl", "sp"},  {"appleMusicUrl", "am"}, {"label", "L"},        {"country", "SE"},
                     {"city", "Malmö"},     {"notes", "n"}};
  const Json created = ok("create_artist", args);
  const Json stored = artist(created["id"]);
  EXPECT_EQ(stored, created);
  // An empty bio is kept as empty text, whereas an omitted bio, as in the test above, reads as
  // null.
  EXPECT_EQ(stored["bio"], "");
  EXPECT_EQ(stored["youtube_url"], "yt");
  EXPECT_EQ(stored["spotify_url"], "sp");
  EXPECT_EQ(stored["apple_music_url"], "am");
  EXPECT_EQ(stored["city"], "Malmö");
  EXPECT_EQ(stored["notes"], "n");
  // Concatenation checks three columns at once: "yt", "sp" and "am" give "ytspam" only in the
  // right order, and in SQLite a single NULL would turn the whole result into NULL.
  EXPECT_EQ(text_of("SELECT youtube_url || spotify_url || apple_music_url FROM artists"), "ytspam");
}

TEST_F(ArtistsTest, ListIsInByteOrderOfName) {
  EXPECT_EQ(ok("get_artists"), Json::array());
  // The names are created out of order, so the list below cannot pass by returning rows as they
  // were inserted.
  for (const char* name : {"beta", "Alpha", "alpha", "Zed", "abc"}) create_named(name);
  std::vector<std::string> names;
  for (const Json& a : ok("get_artists")) names.push_back(a["name"]);
  // Byte order puts capitals first: A is 0x41, Z is 0x5A and a is 0x61, so "Zed" precedes "abc".
  // An order that ignores case would put "abc" first and "Zed" last.
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Zed", "abc", "alpha", "beta"}));
}

TEST_F(ArtistsTest, ActiveReadsAsABooleanAndBadColumnsFailTheReads) {
  const std::string id = create_named("Ada");
  struct Case {
    const char* description;
    const char* assignment;
    std::optional<bool> active;  // the value read, or none when the read fails
    const char* expected_error;
  };
  // The index in the messages is the column's place in the record, counted from 0 in the key order
  // of the first test: name is 1, bio 2, active 15. 1099511627776 is 2 to the 40th, which fits
  // SQLite's 64-bit integer but not 32 bits. The cast of X'80' stores a lone continuation byte as
  // text, so decoding fails at its first byte.
  const Case cases[] = {
      {"zero", "active = 0", false, nullptr},
      {"one", "active = 1", true, nullptr},
      {"two", "active = 2", true, nullptr},
      {"minus one", "active = -1", true, nullptr},
      {"text", "active = 'yes'", std::nullopt, "Invalid column type Text at index: 15, name: active"},
      {"real", "active = 1.5", std::nullopt, "Invalid column type Real at index: 15, name: active"},
      {"beyond 32 bits", "active = 1099511627776", std::nullopt, "Integer 1099511627776 out of range at index 15"},
      {"blob in bio", "bio = X'05'", std::nullopt, "Invalid column type Blob at index: 2, name: bio"},
      {"name not UTF-8", "name = CAST(X'80' AS TEXT)", std::nullopt,
       "Conversion error from type Text at index: 1, invalid utf-8 sequence of 1 bytes from index 0"},
  };
  for (const Case& c : cases) {
    // Each round starts from a good row; a fault left by the case before could otherwise be the
    // one that gets reported.
    sql("UPDATE artists SET name = 'Ada', bio = NULL, active = 1");
    sql(std::string("UPDATE artists SET ") + c.assignment);
    // This asks whether the optional holds a value, not whether that value is true: the "zero"
    // case holds false and must still come in here.
    if (c.active) {
      EXPECT_EQ(artist(id)["active"], *c.active) << c.description;
      EXPECT_EQ(ok("get_artists")[0]["active"], *c.active) << c.description;
    } else {
      EXPECT_EQ(error("get_artist", {{"id", id}}), c.expected_error) << c.description;
      // One unreadable row fails the whole list with the same text as the single read; it is not
      // skipped.
      EXPECT_EQ(error("get_artists"), c.expected_error) << c.description;
    }
  }
  // An empty id is treated like an unknown one and gets no message of its own.
  for (const char* missing : {"nobody", ""}) {
    EXPECT_EQ(error("get_artist", {{"id", missing}}), "Query returned no rows");
  }
}

TEST_F(ArtistsTest, UpdateChangesOnlyWhatIsGiven) {
  const std::string id = create_named("Ada");
  // Bio and city are filled first, so the cases below can show that a field they do not mention
  // keeps its value.
  ok("update_artist", {{"id", id}, {"bio", "b"}, {"city", "Lund"}});
  // The old time must be in place before the snapshot is taken, because the next checks compare
  // the whole record, modified_date included.
  sql(std::string("UPDATE artists SET modified_date = '") + kOld + "'");
  const Json before = artist(id);

  // Nothing given, or only nulls: no statement, the time stays.
  EXPECT_TRUE(ok("update_artist", {{"id", id}}).is_null());
  // A null argument means "not given", so it cannot clear a column: bio stays "b". Empty text is
  // what empties one, as the last case shows.
  EXPECT_TRUE(ok("update_artist", {{"id", id}, {"bio", nullptr}, {"active", nullptr}}).is_null());
  EXPECT_EQ(artist(id), before);

  struct Case {
    const char* description;
    Json changes;
    Json expected;
  };
  // The cases run in turn on one artist without a reset. The second therefore still expects active
  // to be false from the first, and the last expects the bio "b" set before the loop.
  const Case cases[] = {
      {"active alone", {{"active", false}}, {{"active", false}, {"bio", "b"}, {"name", "Ada"}}},
      {"name and notes", {{"name", "Ada K"}, {"notes", "n"}}, {{"name", "Ada K"}, {"notes", "n"}, {"active", false}}},
      {"links by their camelCase keys",
       {{"youtubeUrl", "y"}, {"spotifyUrl", "s"}, {"appleMusicUrl", "a"}, {"active", true}},
       {{"youtube_url", "y"}, {"spotify_url", "s"}, {"apple_music_url", "a"}, {"active", true}}},
      {"empty text is stored", {{"city", ""}}, {{"city", ""}, {"bio", "b"}}},
  };
  for (const Case& c : cases) {
    // Without this the time written by the previous round would already differ from kOld, and the
    // check on modified_date would pass even if the update left it alone.
    sql(std::string("UPDATE artists SET modified_date = '") + kOld + "'");
    Json args = c.changes;
    args["id"] = id;
    EXPECT_TRUE(ok("update_artist", args).is_null()) << c.description;
    const Json after = artist(id);
    for (const auto& [key, value] : c.expected.items()) EXPECT_EQ(after[key], value) << c.description << " " << key;
    EXPECT_NE(after["modified_date"], kOld) << c.description;
    EXPECT_EQ(after["created_date"], before["created_date"]);
  }
  // The links case switched active back on, so the column must hold the integer 1; typeof joined
  // to the value gives "integer1", while a stored text would read "text" followed by its content.
  EXPECT_EQ(text_of("SELECT typeof(active) || active FROM artists"), "integer1");

  EXPECT_EQ(error("update_artist", {{"id", id}, {"active", "yes"}}),
            "invalid args `active` for command `update_artist`: invalid type: string \"yes\", expected a boolean");
  // Updating an unknown id is no error, but it must not create a row either, which the count below
  // confirms.
  EXPECT_TRUE(ok("update_artist", {{"id", "nobody"}, {"name", "X"}}).is_null());
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM artists WHERE name = 'X'"), 0);
}

TEST_F(ArtistsTest, DeleteClearsOrRemovesWhatReferredToTheArtist) {
  const std::string artist_id = create_named("Ada");
  const std::string other = create_named("Bo");
  const std::string project = insert_project("LP");
  sql("UPDATE projects SET primary_artist_id = '" + artist_id + "'");
  // Track t1 has the doomed artist as its primary, t2 has the other one. After the delete t1 must
  // lose its reference while t2 keeps its own, so clearing the column in every row would be
  // noticed.
  sql("INSERT INTO tracks (id, project_id, title, primary_artist_id, created_date, modified_date) VALUES "
      "('t1', '" + project + "', 'One', '" + artist_id + "', 'x', 'x'), "
      "('t2', '" + project + "', 'Two', '" + other + "', 'x', 'x')");
  sql("INSERT INTO project_artists (id, project_id, artist_id) VALUES ('pa1', '" + project + "', '" + artist_id +
      "')");
  // The link row joins the artist to t2, a track whose primary is someone else, so it must go
  // although its track stays.
  sql("INSERT INTO track_artists (id, track_id, artist_id) VALUES ('ta1', 't2', '" + artist_id + "')");
  sql("INSERT INTO files (id, artist_id, filename, original_filename, file_path, file_type, created_date) VALUES "
      "('f1', '" + artist_id + "', 'a.jpg', 'a.jpg', '/x/a.jpg', 'artist_photo', 'x')");
  const std::string task = ok("create_task", {{"title", "Book"}, {"artistId", artist_id}})["id"];

  EXPECT_TRUE(ok("delete_artist", {{"id", artist_id}}).is_null());
  // Deleting the same id again succeeds with the same null answer, so the command can be repeated.
  EXPECT_TRUE(ok("delete_artist", {{"id", artist_id}}).is_null());

  EXPECT_EQ(error("get_artist", {{"id", artist_id}}), "Query returned no rows");
  EXPECT_EQ(text_of("SELECT primary_artist_id FROM projects"), std::nullopt);
  EXPECT_EQ(text_of("SELECT primary_artist_id FROM tracks WHERE id = 't1'"), std::nullopt);
  EXPECT_EQ(text_of("SELECT primary_artist_id FROM tracks WHERE id = 't2'"), other);
  // Both tracks are still there: the primary reference is cleared on the row, while link rows and
  // file records are removed along with the artist.
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM tracks"), 2);
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM project_artists"), 0);
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM track_artists"), 0);
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM files"), 0);
  // The task outlives its artist, and the name shown with it goes as well as the id.
  const Json t = ok("get_task", {{"id", task}});
  EXPECT_TRUE(t["artist_id"].is_null());
  EXPECT_TRUE(t["artist_name"].is_null());
}

// --- pictures ---

class ArtistImageTest : public ArtistsTest {
 protected:
  ArtistImageTest() {
    pick(pictures_.path());  // as the page's file dialog would
    write_file(source_, "picture bytes");
  }

  Json save(const std::string& id, const std::string& name, const std::string& source) {
    return ok("save_artist_image",
              {{"artistId", id}, {"artistName", name}, {"sourcePath", source}, {"libraryPath", library().string()}});
  }
  std::string save_error(const std::string& id, const std::string& name, const std::string& source,
                         const std::string& library_path) {
    return error("save_artist_image",
                 {{"artistId", id}, {"artistName", name}, {"sourcePath", source}, {"libraryPath", library_path}});
  }
  // The path a saved picture should have: expected("ada") is artists/ada/images/fab.jpg in the
  // library, and an empty folder drops that level, giving artists/images/fab.jpg.
  fs::path expected(const std::string& folder, const std::string& file = "fab.jpg") {
    fs::path path = library() / "artists";
    if (!folder.empty()) path /= folder;
    return path / "images" / file;
  }

  // This member must stay above source_, whose initialiser reads its path; members are initialised
  // in the order they are declared.
  testing::TempDir pictures_;
  fs::path source_ = pictures_.path() / "fab.jpg";
};

TEST_F(ArtistImageTest, PictureGoesIntoTheFolderOfTheNameSlug) {
  const std::string id = create_named("The Beatles!");
  struct Case {
    const char* name;
    const char* folder;
  };
  // Letters are lowered, each run of other characters becomes one hyphen, and hyphens at the ends
  // go: "  AC - DC  " gives ac-dc. The ö counts as a letter and stays. "!!!" leaves nothing, so
  // its picture lands without a folder of its own.
  const Case cases[] = {
      {"The Beatles!", "the-beatles"}, {"AC/DC", "ac-dc"},  {"  AC - DC  ", "ac-dc"}, {"ac--dc", "ac-dc"},
      {"-a--b-", "a-b"},               {"Björk", "björk"}, {"!!!", ""},
  };
  // One artist goes through all the names and its record keeps the name "The Beatles!", so the
  // folder comes from the artistName argument. The three ac-dc rows reuse a folder this artist
  // already holds and thus get no suffix.
  for (const Case& c : cases) {
    sql(std::string("UPDATE artists SET modified_date = '") + kOld + "'");
    const Json path = save(id, c.name, source_.string());
    EXPECT_EQ(path, expected(c.folder).string()) << c.name;
    EXPECT_EQ(read_file(expected(c.folder)), "picture bytes") << c.name;
    const Json stored = artist(id);
    EXPECT_EQ(stored["image_path"], path) << c.name;
    EXPECT_NE(stored["modified_date"], kOld) << c.name;
  }
  // The source stays where it was.
  EXPECT_EQ(read_file(source_), "picture bytes");
}

TEST_F(ArtistImageTest, SavingAgainReplacesTheArtistsOwnFile) {
  const std::string id = create_named("Ada");
  save(id, "Ada", source_.string());
  // Same file name with new bytes: an unchanged path alone would not show whether the old picture
  // was really overwritten.
  write_file(source_, "second picture");
  EXPECT_EQ(save(id, "Ada", source_.string()), expected("ada").string());
  EXPECT_EQ(read_file(expected("ada")), "second picture");
}

TEST_F(ArtistImageTest, ArtistsWhoseNamesShareASlugKeepTheirOwnPictures) {
  const std::string first = create_named("AC/DC");
  const std::string second = create_named("ac dc");
  const Json first_path = save(first, "AC/DC", source_.string());
  ASSERT_EQ(first_path, expected("ac-dc").string());

  write_file(source_, "second artist");
  // The later artist gets the slug, a hyphen and the first six characters of its id; an id
  // starting with 1b9d6b would give ac-dc-1b9d6b.
  const std::string suffixed = "ac-dc-" + second.substr(0, 6);
  EXPECT_EQ(save(second, "ac dc", source_.string()), expected(suffixed).string());
  // Both sources are called fab.jpg, so without separate folders the second save would have
  // overwritten the first artist's picture.
  EXPECT_EQ(read_file(expected("ac-dc")), "picture bytes");
  EXPECT_EQ(read_file(expected(suffixed)), "second artist");
  EXPECT_EQ(artist(first)["image_path"], first_path);
  EXPECT_EQ(artist(second)["image_path"], expected(suffixed).string());

  // Each keeps its own folder on later saves, also with another file name.
  const fs::path other_source = pictures_.path() / "live.png";
  write_file(other_source, "live");
  EXPECT_EQ(save(second, "ac dc", other_source.string()), expected(suffixed, "live.png").string());
  write_file(source_, "first again");
  EXPECT_EQ(save(first, "AC/DC", source_.string()), first_path);
  // The second artist's fab.jpg survives both saves above: saving live.png does not remove the
  // earlier file beside it.
  EXPECT_EQ(read_file(expected(suffixed)), "second artist");

  // Names without a letter or digit share the empty slug: the id piece alone.
  const std::string third = create_named("!!!");
  const std::string fourth = create_named("???");
  EXPECT_EQ(save(third, "!!!", source_.string()), expected("").string());
  // With an empty slug there is nothing to join, so the folder is the six characters without a
  // leading hyphen.
  EXPECT_EQ(save(fourth, "???", source_.string()), expected(fourth.substr(0, 6)).string());

  // A deleted artist's picture no longer holds the folder.
  ok("delete_artist", {{"id", first}});
  const std::string fifth = create_named("AC-DC");
  // The second artist has the same slug and still exists, but its picture sits in the suffixed
  // folder and does not block the plain one.
  EXPECT_EQ(save(fifth, "AC-DC", source_.string()), expected("ac-dc").string());
}

TEST_F(ArtistImageTest, ClashSuffixComesFromTheIdAsOneFolderName) {
  const std::string first = create_named("Ada");
  // The first artist must hold the folder "ada", or the next save would need no suffix.
  save(first, "Ada", source_.string());
  // An id the page sends is not trusted to be a UUID: its piece stays one folder.
  const std::string odd_id = "a/../b-cdef";
  sql("INSERT INTO artists (id, name, created_date, modified_date) VALUES ('" + odd_id + "', 'Ada', 'x', 'x')");
  // The first six characters of the id are "a/../b"; turned into a slug they become "a-b", hence
  // ada-a-b. Used raw, they would add path levels and step back up.
  EXPECT_EQ(save(odd_id, "Ada", source_.string()), expected("ada-a-b").string());
}

TEST_F(ArtistImageTest, FailuresNameTheStepAndKeepWhatWasDone) {
  const std::string id = create_named("Ada");
  struct Case {
    const char* description;
    std::string source;
    const char* expected;
  };
  const std::string climbed = (pictures_.path() / "..").string();
  // A named string is needed because the case stores only its c_str(); a temporary would be gone
  // before the loop reads it.
  const std::string climbed_text =
      "The image \"" + climbed + "\" is outside the folders Nubo may use (your home folder); choose it with the file picker.";
  const Case cases[] = {
      {"empty source", "", "The image \"\" is not a full path; choose the file again."},
      {"bare root", "/", "The image \"/\" is a system file; Nubo copies only your own files."},
      {"ends in ..", climbed, climbed_text.c_str()},
      {"missing source", (pictures_.path() / "none.jpg").string(),
       "Failed to copy image: No such file or directory (os error 2)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(save_error(id, "Ada", c.source, library().string()), c.expected) << c.description;
    EXPECT_TRUE(artist(id)["image_path"].is_null()) << c.description;
  }

  // The slug of "Ed" is "ed", and a plain file now has that name, so the images folder cannot be
  // made below it.
  write_file(library() / "artists" / "ed", "a file where a folder should be");
  EXPECT_EQ(save_error(id, "Ed", source_.string(), library().string()),
            "Failed to create artist image folder: Not a directory (os error 20)");

  // An id that names no artist: the copy is made and its path answered.
  EXPECT_EQ(save("nobody", "Bo", source_.string()), expected("bo").string());
  EXPECT_TRUE(fs::exists(expected("bo")));
  // Still no picture in any row: the failed saves wrote none, and the save for "nobody" had no row
  // to update.
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM artists WHERE image_path IS NOT NULL"), 0);

  // Without a database there is no open library to copy into.
  close_database();
  // The missing database is reported before anything is copied, so no picture for "Cy" may appear
  // on disk.
  EXPECT_EQ(save_error(id, "Cy", source_.string(), library().string()), "Database not initialized");
  EXPECT_FALSE(fs::exists(expected("cy")));
}

TEST_F(ArtistsTest, EveryCommandNeedsAnOpenDatabase) {
  close_database();
  // The arguments are the least each command accepts. Updating with just an id changes nothing on
  // an open library, yet it must fail here too.
  const std::pair<const char*, Json> calls[] = {
      {"get_artists", Json::object()},
      {"get_artist", {{"id", "x"}}},
      {"create_artist", {{"name", "x"}}},
      {"update_artist", {{"id", "x"}}},
      {"delete_artist", {{"id", "x"}}},
  };
  for (const auto& [name, args] : calls) EXPECT_EQ(error(name, args), "Database not initialized") << name;
  // Both the name and the database are missing now, and the argument error wins: arguments are
  // checked first.
  EXPECT_EQ(error("create_artist", Json::object()),
            "invalid args `name` for command `create_artist`: command create_artist missing required key name");
}

}  // namespace
}  // namespace nubo
