// Creating, updating, deleting and reordering tracks through the dispatcher,
// over a real library database and real files.

#include <gtest/gtest.h>

#include <fstream>

#include "support/tracks_fixture.hpp"

namespace nubo {
namespace {

namespace fs = std::filesystem;

// Wrappers over the fixture's command calls, so a test names just the fields it cares about.
// create and track show what the commands report, while column reads the table itself, so a reply
// can be checked against what is really stored.
class TrackEditing : public testing::TrackLibraryTest {
 protected:
  Json create(const Json& input) { return ok("create_track", {{"input", input}}); }

  std::string create_id(const std::string& project, const std::string& title) {
    return create({{"project_id", project}, {"title", title}})["id"];
  }

  Json track(const std::string& id) { return ok("get_track", {{"id", id}}); }

  // Joins its arguments into the SQL as they are, so they must be plain names and ids without
  // quotes. A stored NULL comes back as std::nullopt and a number as text, such as "0" or "2".
  std::optional<std::string> column(const std::string& id, const std::string& name) {
    return scalar("SELECT " + name + " FROM tracks WHERE id = '" + id + "'");
  }
};

TEST_F(TrackEditing, NewTracksGoToTheEndOfTheirProjectsOrder) {
  const std::string project = add_project("Order");
  const std::string other = add_project("Other");
  EXPECT_EQ(create({{"project_id", project}, {"title", "first"}})["order_index"], 0);
  // The row added last now has the lowest index and there is a gap below 5. The next index must be
  // the project's highest plus one, 5 + 1 = 6; a row count would give 2.
  sql("UPDATE tracks SET order_index = 5");
  sql("INSERT INTO tracks (id, project_id, title, order_index, created_date, modified_date)"
      " VALUES ('zero', '" + project + "', 'z', 0, 'x', 'x')");
  EXPECT_EQ(create({{"project_id", project}, {"title", "next"}})["order_index"], 6);
  // The highest index is taken per project: this one has no tracks yet, so it starts at 0 although
  // the table already holds a 6.
  EXPECT_EQ(create({{"project_id", other}, {"title", "own count"}})["order_index"], 0);
}

TEST_F(TrackEditing, CreateRepliesFromItsInputAndStoresTheSameRow) {
  const std::string project = add_project("Created");
  const Json reply = create({{"project_id", project}, {"title", "Song"}});
  EXPECT_EQ(reply["project_name"], "");  // not read back
  EXPECT_EQ(reply["disc_number"], nullptr);
  EXPECT_EQ(reply["explicit"], false);
  EXPECT_EQ(reply["master_file_id"], nullptr);
  EXPECT_EQ(reply["master_file_path"], nullptr);
  EXPECT_EQ(reply["created_by"], "nubo");
  EXPECT_EQ(reply["modified_by"], "nubo");
  // Both dates must be the same text; two separate readings of the clock could differ.
  EXPECT_EQ(reply["created_date"], reply["modified_date"]);
  EXPECT_EQ(reply["id"].get<std::string>().size(), 36u);

  const std::string id = reply["id"];
  // The column default of disc_number does not apply: the insert binds NULL.
  EXPECT_EQ(column(id, "disc_number"), std::nullopt);
  EXPECT_EQ(column(id, "explicit"), "0");
  // get_track fills in the project's name, which the reply leaves empty. With that one field
  // evened out the whole objects can be compared, so a field that is replied but not stored shows
  // up here.
  Json stored = track(id);
  stored["project_name"] = "";
  EXPECT_EQ(stored, reply);
}

TEST_F(TrackEditing, CreateStoresEveryGivenField) {
  const std::string project = add_project("Full");
  // The artist must exist before the track is read back, or the join would have no name to give.
  sql("INSERT INTO artists (id, name, created_date, modified_date) VALUES ('artist', 'Ann', 'x', 'x')");
  const Json input = {{"project_id", project}, {"title", "T"}, {"track_number", 2}, {"disc_number", 1},
                      {"primary_artist_id", "artist"}, {"featuring_artists", "F"}, {"isrc", "I"}, {"iswc", "W"},
                      {"album", "A"}, {"genre", "G"}, {"year", 1999}, {"composer", "C"}, {"lyricist", "L"},
                      {"publisher", "P"}, {"label", "B"}, {"copyright", "R"}, {"bpm", 98.5}, {"key", "K"},
                      {"explicit", true}, {"notes", "N"}};
  const Json reply = create(input);
  const Json stored = track(reply["id"]);
  // Walking the input's own keys checks a field newly added to it without another line here. The
  // key is printed because the loop would otherwise hide which field failed.
  for (auto it = input.begin(); it != input.end(); ++it) {
    EXPECT_EQ(stored[it.key()], it.value()) << it.key();
    EXPECT_EQ(reply[it.key()], it.value()) << it.key();
  }
  EXPECT_EQ(reply["artist"], nullptr);  // the reply is not joined
  EXPECT_EQ(stored["artist"], "Ann");
}

TEST_F(TrackEditing, CreateForAnUnknownProjectWritesNothing) {
  // The text is SQLite's own, passed on unchanged. It depends on foreign keys being enforced on
  // the connection, which SQLite does not do by default; without that the orphan row would be
  // stored.
  EXPECT_EQ(error("create_track", {{"input", {{"project_id", "nope"}, {"title", "t"}}}}),
            "FOREIGN KEY constraint failed");
  EXPECT_EQ(sql_count("SELECT COUNT(*) FROM tracks"), 0);
}

TEST_F(TrackEditing, UpdateChangesOnlyTheFieldsGiven) {
  const std::string project = add_project("Update");
  const std::string id = create({{"project_id", project}, {"title", "Old"}, {"genre", "Rock"}, {"notes", "keep"},
                                 {"explicit", true}})["id"];
  // A fixed old date makes the later change visible even if the create and the update fall within
  // the same clock tick.
  sql("UPDATE tracks SET modified_date = '2000-01-01T00:00:00+00:00'");

  // One call mixes the kinds of value an update must tell apart: new text, empty text, null, false
  // and a negative number. A false given for a stored true has to be written, not taken for a
  // missing value.
  EXPECT_EQ(ok("update_track", {{"input", {{"id", id}, {"title", "New"}, {"genre", ""}, {"notes", nullptr},
                                                 {"explicit", false}, {"year", -5}, {"project_id", "elsewhere"}}}}),
            nullptr);
  const Json after = track(id);
  EXPECT_EQ(after["title"], "New");
  EXPECT_EQ(after["genre"], "");        // empty text is stored as given
  EXPECT_EQ(after["notes"], "keep");    // null leaves the column as it was
  EXPECT_EQ(after["explicit"], false);
  EXPECT_EQ(after["year"], -5);
  // The project id is passed over without an error, so an update cannot move a track. "elsewhere"
  // names no project and would break the foreign key if it were written.
  EXPECT_EQ(after["project_id"], project);
  EXPECT_NE(after["modified_date"], "2000-01-01T00:00:00+00:00");
}

TEST_F(TrackEditing, AnEmptiedNumberIsStoredAsNullWhileTheOthersKeepTheirValues) {
  // One row for each number tested. In each row changed differs from stored, so a later set that
  // did nothing would be noticed.
  struct Case {
    const char* field;
    Json stored;   // what the create gives it
    Json changed;  // a later value, set again after the clear
  };
  const Case cases[] = {
      {"track_number", 3, 4},
      {"disc_number", 2, 1},
      {"year", 2019, 2020},
      {"bpm", 120.5, 98.25},
  };
  const std::string project = add_project("Numbers");
  Json all = {{"project_id", project}, {"title", "Wave"}};
  for (const Case& c : cases) all[c.field] = c.stored;

  for (const Case& cleared : cases) {
    SCOPED_TRACE(cleared.field);
    const std::string id = create(all)["id"];
    // Reads the track anew on each call. The expected values are those of the create, which holds
    // because each pass of the outer loop makes its own track.
    const auto expect_others_kept = [&] {
      for (const Case& other : cases) {
        // The string_view makes this a comparison of text; two plain char pointers would be
        // compared by address.
        if (std::string_view(other.field) == cleared.field) continue;
        EXPECT_EQ(track(id)[other.field], other.stored) << other.field;
      }
    };

    // Empty text is the signal to clear, because null already means that the field is left alone.
    ok("update_track", {{"input", {{"id", id}, {cleared.field, ""}}}});
    EXPECT_EQ(column(id, cleared.field), std::nullopt);  // NULL in the file, not 0 or ""
    EXPECT_EQ(track(id)[cleared.field], nullptr);
    expect_others_kept();

    // Neither null nor a missing key puts a value back or changes another field.
    ok("update_track", {{"input", {{"id", id}, {cleared.field, nullptr}}}});
    ok("update_track", {{"input", {{"id", id}, {"title", "Wave 2"}}}});
    EXPECT_EQ(track(id)[cleared.field], nullptr);
    expect_others_kept();

    ok("update_track", {{"input", {{"id", id}, {cleared.field, cleared.changed}}}});
    EXPECT_EQ(track(id)[cleared.field], cleared.changed);
  }

  // The array form clears by position the same way; its nulls leave fields alone.
  const std::string id = create(all)["id"];
  // A record in array form needs exactly 21 elements, so the id is followed by 20 nulls. Positions
  // count from the id at 0.
  Json array = Json::array({id});
  while (array.size() < 21) array.push_back(nullptr);
  array[11] = "";  // year
  ok("update_track", {{"input", array}});
  const Json after = track(id);
  EXPECT_EQ(after["year"], nullptr);
  EXPECT_EQ(after["title"], "Wave");
  EXPECT_EQ(after["track_number"], 3);
  EXPECT_EQ(after["bpm"], 120.5);
}

TEST_F(TrackEditing, UpdateWithNothingToChangeTouchesNothing) {
  const std::string project = add_project("Idle");
  const std::string id = create_id(project, "Same");
  sql("UPDATE tracks SET modified_date = '2000-01-01T00:00:00+00:00'");
  // A null counts as not given, so no field is left to write and even modified_date must stay as
  // it was.
  EXPECT_EQ(ok("update_track", {{"input", {{"id", id}, {"explicit", nullptr}}}}), nullptr);
  EXPECT_EQ(column(id, "modified_date"), "2000-01-01T00:00:00+00:00");
  // An id that names no track is not an error.
  EXPECT_EQ(ok("update_track", {{"input", {{"id", "nobody"}, {"title", "x"}}}}), nullptr);
}

TEST_F(TrackEditing, ReorderWritesEveryItemWithOneTime) {
  const std::string project = add_project("Reorder");
  // Created in this order, the tracks get the order indexes 0, 1 and 2.
  const std::string a = create_id(project, "a");
  const std::string b = create_id(project, "b");
  const std::string c = create_id(project, "c");
  sql("UPDATE tracks SET modified_date = '2000-01-01T00:00:00+00:00'");

  EXPECT_EQ(ok("reorder_tracks", {{"items", Json::array()}}), nullptr);
  EXPECT_EQ(sql_count("SELECT COUNT(*) FROM tracks WHERE modified_date = '2000-01-01T00:00:00+00:00'"), 3);

  // c moves to 0 and a to 1, while b is not listed and keeps 1, so two tracks end up with the same
  // index. "ghost" matches no row and must neither fail nor undo the others.
  EXPECT_EQ(ok("reorder_tracks",
                    {{"items", Json::array({{{"id", c}, {"order_index", 0}, {"track_number", 1}},
                                            {{"id", a}, {"order_index", 1}, {"track_number", 2}},
                                            {{"id", "ghost"}, {"order_index", 9}, {"track_number", 9}}})}}),
            nullptr);
  std::vector<std::string> titles;
  for (const Json& t : ok("get_tracks", {{"projectId", project}})) titles.push_back(t["title"]);
  // b kept order index 1 and has no number, so it follows a.
  EXPECT_EQ(titles, (std::vector<std::string>{"c", "a", "b"}));
  EXPECT_EQ(column(b, "modified_date"), "2000-01-01T00:00:00+00:00");
  // One distinct date for two rows means that the call stamped both with the same time.
  EXPECT_EQ(sql_count("SELECT COUNT(DISTINCT modified_date) FROM tracks WHERE id IN ('" + a + "', '" + c + "')"), 1);
  EXPECT_EQ(column(a, "track_number"), "2");
}

TEST_F(TrackEditing, DeleteRemovesTheRowsAndAnswersNullForAnyId) {
  const std::string project = add_project("Delete");
  const std::string id = create_id(project, "gone");
  const std::string kept = create_id(project, "kept");
  // Written by SQL so that the track has a file row without a file behind it. The row must go even
  // though there is nothing on disk to remove.
  sql("INSERT INTO files (id, track_id, filename, original_filename, file_path, file_type, created_date)"
      " VALUES ('f', '" + id + "', 'x.wav', 'x.wav', '" + (library_ / "nowhere.wav").string() + "', 'audio_master', 'x')");
  EXPECT_EQ(ok("delete_track", {{"id", id}}), nullptr);  // its master is already gone from disk
  EXPECT_EQ(ok("delete_track", {{"id", id}}), nullptr);
  EXPECT_EQ(ok("delete_track", {{"id", "never-existed"}}), nullptr);
  EXPECT_EQ(sql_count("SELECT COUNT(*) FROM files"), 0);
  EXPECT_EQ(ok("get_tracks", {{"projectId", project}}).size(), 1u);
  EXPECT_EQ(track(kept)["title"], "kept");
}

TEST_F(TrackEditing, DeleteNeverRemovesAFileOutsideTheProjectsTracksFolder) {
  const std::string project = add_project("Outside");
  testing::TempDir elsewhere;
  const fs::path outside = elsewhere.path() / "outside.wav";
  const fs::path project_doc = project_folder(project) / "documents" / "doc.wav";
  // Begins with the text of the tracks folder, but the two ".." lead to the project folder and
  // then to its parent, so it names library_/projects/escape.wav. A check of the text's start
  // alone would let the delete remove it.
  const fs::path sneaky = project_folder(project) / "tracks" / ".." / ".." / "escape.wav";
  fs::create_directories(project_doc.parent_path());
  // "tracks/.." is resolved through the real folder. If it did not exist, the path above would
  // name nothing and the test would pass whatever the delete did.
  fs::create_directories(project_folder(project) / "tracks");
  for (const fs::path& file : {outside, project_doc, library_ / "projects" / "escape.wav"}) std::ofstream(file) << "audio";

  int n = 0;
  for (const fs::path& path : {outside, project_doc, sneaky}) {
    const std::string id = create_id(project, "t" + std::to_string(++n));
    // The row is written directly because a create given the outside path would copy the file and
    // record the copy instead.
    sql("INSERT INTO files (id, track_id, filename, original_filename, file_path, file_type, created_date)"
        " VALUES ('f" + std::to_string(n) + "', '" + id + "', 'a', 'a', '" + path.string() + "', 'audio_master', 'x')");
    EXPECT_EQ(ok("delete_track", {{"id", id}}), nullptr);
  }
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_TRUE(fs::exists(project_doc));
  EXPECT_TRUE(fs::exists(library_ / "projects" / "escape.wav"));
}

}  // namespace
}  // namespace nubo
