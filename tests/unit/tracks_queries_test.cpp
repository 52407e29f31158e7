// Reading tracks: running order, library order, the joined artist and master
// file, strict column reads, and the single-track read.

#include <gtest/gtest.h>

#include "commands/tracks/track_record.hpp"
#include "startup/registration.hpp"
#include "support/tracks_fixture.hpp"

namespace nubo {
namespace {

// Writes tracks, artists and files with plain SQL, then reads them back through get_track,
// get_tracks and get_all_tracks. Going round the write commands lets a row hold a wrongly typed
// value or a link that leads nowhere. ok() gives the parsed answer, error() the message, and
// call() the raw reply where the exact bytes matter. One test rebuilds the lists from the query
// and table description and expects the commands to match it byte for byte. The last test uses no
// fixture and dispatches on a state where no database has been opened.
class TrackQueries : public testing::TrackLibraryTest {
 protected:
  // A track row written with plain SQL; `extra` holds "column = value" pairs
  // appended as further columns.
  void insert_track(const std::string& id, const std::string& project_id, int order_index,
                    const std::string& track_number = "NULL", const std::string& more_columns = "",
                    const std::string& more_values = "") {
    // The arguments are pasted in as SQL, so track_number may be NULL or a number, and text in
    // more_values needs its own quotes. more_columns and more_values must each start with a comma
    // and list their entries in the same order, as in ", bpm" with ", 120".
    sql("INSERT INTO tracks (id, project_id, title, order_index, track_number, created_date, modified_date" +
        more_columns + ") VALUES ('" + id + "', '" + project_id + "', 'Title " + id + "', " +
        std::to_string(order_index) + ", " + track_number + ", '2024-01-01T00:00:00+00:00', " +
        "'2024-01-02T00:00:00+00:00'" + more_values + ")");
  }

  // Keeps the order of the answer, so comparing the result with a literal list checks order,
  // missing rows and stray rows at once.
  static std::vector<std::string> ids_of(const Json& list) {
    std::vector<std::string> ids;
    for (const Json& track : list) ids.push_back(track["id"].get<std::string>());
    return ids;
  }
};

// Rows go in out of order, so insertion order cannot pass. "first" has index 0 and leads despite
// its number 9; "one", "two" and "none" share index 1 and fall back on numbers 1, 2 and NULL;
// "late" has index 3 and ends the list despite its number 1. SQLite puts NULL first in an
// ascending sort unless told otherwise.
TEST_F(TrackQueries, ProjectTracksComeByOrderIndexThenNumberWithUnnumberedLast) {
  const std::string project = add_project("Album");
  const std::string other = add_project("Other");
  insert_track("late", project, 3, "1");
  insert_track("none", project, 1);
  insert_track("two", project, 1, "2");
  insert_track("one", project, 1, "1");
  insert_track("first", project, 0, "9");
  insert_track("elsewhere", other, 0, "1");

  EXPECT_EQ(ids_of(ok("get_tracks", {{"projectId", project}})),
            (std::vector<std::string>{"first", "one", "two", "none", "late"}));
  // A project that does not exist and a project without tracks answer alike: an empty array, not
  // an error.
  EXPECT_EQ(ok("get_tracks", {{"projectId", "no-such-project"}}), Json::array());
  EXPECT_EQ(ok("get_tracks", {{"projectId", add_project("Empty")}}), Json::array());
}

// "A" (0x41) sorts before "a" (0x61), and "a" before "b". If case were ignored, "A" and "a" would
// tie and their tracks would mix by index and number: a1, A0, a-none, A1.
TEST_F(TrackQueries, LibraryTracksComeByProjectNameInByteOrder) {
  const std::string b = add_project("b");
  const std::string upper_a = add_project("A");
  const std::string lower_a = add_project("a");
  insert_track("b0", b, 0, "1");
  insert_track("a-none", lower_a, 0);
  insert_track("a1", lower_a, 0, "1");
  insert_track("A1", upper_a, 1, "1");
  insert_track("A0", upper_a, 0, "5");

  const Json all = ok("get_all_tracks", Json::object());
  EXPECT_EQ(ids_of(all), (std::vector<std::string>{"A0", "A1", "a1", "a-none", "b0"}));
  EXPECT_EQ(all[0]["project_name"], "A");
}

TEST_F(TrackQueries, RecordCarriesEveryFieldInOrderWithTheJoinedArtistAndMaster) {
  const std::string project = add_project("Record");
  // The artist has to exist before the track that names it, because primary_artist_id is held to a
  // row in artists.
  sql("INSERT INTO artists (id, name, created_date, modified_date) VALUES ('artist-1', 'Ann', 'x', 'x')");
  // The track names file-1 before that file is written, which works because master_file_id is not
  // held to an existing row. The values are chosen to show conversion: bpm 120 must come out as
  // 120.0 and explicit 2 as true.
  sql("INSERT INTO tracks (id, project_id, title, track_number, disc_number, primary_artist_id, featuring_artists,"
      " master_file_id, isrc, iswc, album, genre, year, composer, lyricist, publisher, label, copyright, bpm, key,"
      " explicit, notes, order_index, created_date, modified_date) VALUES ('t1', '" + project + "', 'Song', 3, 1,"
      " 'artist-1', 'Bo', 'file-1', 'ISRC', 'ISWC', 'Alb', 'Pop', 2024, 'Com', 'Lyr', 'Pub', 'Lab', 'C 2024', 120,"
      " 'C minor', 2, 'n', 7, '2024-01-01T00:00:00+00:00', '2024-01-02T00:00:00.5+00:00')");
  sql("INSERT INTO files (id, track_id, filename, original_filename, file_path, file_type, size_bytes,"
      " duration_seconds, sample_rate, bit_depth, channels, created_date) VALUES ('file-1', 't1', 'song.wav',"
      " 'Song.wav', '/lib/song.wav', 'audio_master', 10, 215.04, 48000, 24, 2, 'x')");

  const Reply reply = call("get_track", {{"id", "t1"}});
  ASSERT_TRUE(reply.ok) << reply.body;
  // Compared as text, so key order, number format and spacing count too. The dates come back as
  // stored, with the .5 fraction kept. The insert names neither created_by nor modified_by, yet
  // both must read "nubo".
  EXPECT_EQ(reply.body,
            R"({"id":"t1","project_id":")" + project +
                R"(","project_name":"Record","title":"Song","track_number":3,"disc_number":1,)"
                R"("primary_artist_id":"artist-1","artist":"Ann","featuring_artists":"Bo","master_file_id":"file-1",)"
                R"("master_file_path":"/lib/song.wav","master_filename":"song.wav","isrc":"ISRC","iswc":"ISWC",)"
                R"("album":"Alb","genre":"Pop","year":2024,"composer":"Com","lyricist":"Lyr","publisher":"Pub",)"
                R"("label":"Lab","copyright":"C 2024","bpm":120.0,"key":"C minor","explicit":true,"notes":"n",)"
                R"("order_index":7,"created_date":"2024-01-01T00:00:00+00:00",)"
                R"("modified_date":"2024-01-02T00:00:00.5+00:00","created_by":"nubo","modified_by":"nubo",)"
                R"("duration_seconds":215.04,"sample_rate":48000,"bit_depth":24,"channels":2})");
  // The list answers the same record.
  EXPECT_EQ(ok("get_tracks", {{"projectId", project}})[0], Json::parse(reply.body));
}

// The artist field is the joined artist's name, else the featuring_artists text, else null.
TEST_F(TrackQueries, ArtistFallsBackToFeaturingArtists) {
  const std::string project = add_project("Artists");
  sql("INSERT INTO artists (id, name, created_date, modified_date) VALUES ('gone', 'Gone', 'x', 'x'),"
      " ('kept', 'Kept', 'x', 'x')");
  // primary and featuring are SQL literals with their quotes, so "NULL" stores a real NULL; artist
  // is the JSON value expected back.
  struct Case {
    const char* id;
    const char* primary;
    const char* featuring;
    Json artist;
  };
  const Case cases[] = {
      {"with-primary", "'kept'", "'Feat'", "Kept"},
      {"only-featuring", "NULL", "'Feat'", "Feat"},
      {"neither", "NULL", "NULL", nullptr},
      {"primary-deleted", "'gone'", "'Feat'", "Feat"},
  };
  for (const Case& c : cases) {
    insert_track(c.id, project, 0, "NULL", ", primary_artist_id, featuring_artists",
                 std::string(", ") + c.primary + ", " + c.featuring);
  }
  // Must come after the inserts, since a track could not be stored with an artist that is already
  // gone. Deleting the row turns "primary-deleted" from a track with a primary artist into one
  // that falls back to "Feat".
  sql("DELETE FROM artists WHERE id = 'gone'");
  for (const Case& c : cases) {
    const Json track = ok("get_track", {{"id", c.id}});
    EXPECT_EQ(track["artist"], c.artist) << c.id;
  }
  // The delete clears the id stored in the track as well, so the fallback does not rest on a
  // dangling link.
  EXPECT_EQ(ok("get_track", {{"id", "primary-deleted"}})["primary_artist_id"], nullptr);
}

TEST_F(TrackQueries, MasterIdNamingNoFileRowKeepsTheIdAndNullsTheFacts) {
  const std::string project = add_project("Masters");
  // Here the id dangles from the start. It is the track's own column and survives, while path,
  // name and audio facts come from the joined file and turn null; the track itself must not drop
  // out of the result.
  insert_track("t", project, 0, "NULL", ", master_file_id", ", 'deleted-file'");
  const Json track = ok("get_track", {{"id", "t"}});
  EXPECT_EQ(track["master_file_id"], "deleted-file");
  for (const char* key : {"master_file_path", "master_filename", "duration_seconds", "sample_rate", "bit_depth",
                          "channels"}) {
    EXPECT_TRUE(track[key].is_null()) << key;
  }
}

// The column's declared kind decides the JSON type, not the type SQLite happened to store: any
// nonzero explicit is true, negatives included, and empty text is kept apart from null.
TEST_F(TrackQueries, StoredValuesAreReadByTheirFieldsKind) {
  const std::string project = add_project("Kinds");
  struct Case {
    const char* description;
    const char* columns;
    const char* values;
    const char* key;
    Json expected;
  };
  const Case cases[] = {
      {"integer bpm reads as a real", ", bpm", ", 120", "bpm", 120.0},
      {"explicit 2 is true", ", explicit", ", 2", "explicit", true},
      {"explicit -1 is true", ", explicit", ", -1", "explicit", true},
      {"explicit 0 is false", ", explicit", ", 0", "explicit", false},
      {"disc left out takes the default 1", "", "", "disc_number", 1},
      {"empty text stays empty", ", notes", ", ''", "notes", ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    // The tracks pile up in one project, so each case gets its own id: k1, k2 and so on.
    const std::string id = "k" + std::to_string(++n);
    insert_track(id, project, 0, "NULL", c.columns, c.values);
    EXPECT_EQ(ok("get_track", {{"id", id}})[c.key], c.expected) << c.description;
  }
}

// One unreadable value fails the list as a whole; no partial list is returned. The index in each
// message is the zero-based position in the select, which follows the record's key order: id is 0,
// title 3, year 16. Moving or adding a column there shifts these numbers. The integer limits are
// those of 32 bits, so -2147483649 is one below the smallest value that fits.
TEST_F(TrackQueries, AValueThatDoesNotFitFailsTheWholeList) {
  struct Case {
    const char* description;
    const char* column;
    const char* value;
    const char* expected;
  };
  // Blobs stand in for numbers in text columns, whose affinity would turn a number into text.
  const Case cases[] = {
      {"year beyond 32 bits", "year", "3000000000", "Integer 3000000000 out of range at index 16"},
      {"year as text", "year", "'nineteen'", "Invalid column type Text at index: 16, name: year"},
      {"bpm as text", "bpm", "'fast'", "Invalid column type Text at index: 22, name: bpm"},
      {"title as a blob", "title", "x'41'", "Invalid column type Blob at index: 3, name: title"},
      {"notes as a blob", "notes", "x'41'", "Invalid column type Blob at index: 25, name: notes"},
      {"explicit as text", "explicit", "'yes'", "Invalid column type Text at index: 24, name: explicit"},
      {"order index beyond 32 bits", "order_index", "-2147483649", "Integer -2147483649 out of range at index 26"},
      {"track number as a real", "track_number", "1.5", "Invalid column type Real at index: 4, name: track_number"},
      {"bad UTF-8 in a text", "isrc", "CAST(x'ff' AS TEXT)",
       "Conversion error from type Text at index: 12, invalid utf-8 sequence of 1 bytes from index 0"},
  };
  for (const Case& c : cases) {
    const std::string project = add_project("Broken");
    // The good row normally sorts first, so the list has already read one track when it fails. In
    // the order_index case the bad row's huge negative index puts it in front.
    insert_track("good", project, 0, "1");
    insert_track("bad", project, 1, "1");
    // An update can also break columns that insert_track always fills, such as title and
    // order_index.
    sql(std::string("UPDATE tracks SET ") + c.column + " = " + c.value + " WHERE id = 'bad'");
    EXPECT_EQ(error("get_tracks", {{"projectId", project}}), c.expected) << c.description;
    EXPECT_EQ(error("get_all_tracks", Json::object()), c.expected) << c.description;
    EXPECT_EQ(error("get_track", {{"id", "bad"}}), c.expected) << c.description;
    // Takes the tracks along with their project. The next round reuses the ids "good" and "bad",
    // and get_all_tracks would otherwise still meet this round's bad row.
    sql("DELETE FROM projects");
  }
}

// The list as it was written before the row writer: every row mapped to a
// Track, the Tracks to JSON objects, the array dumped.
std::string list_through_records(db::Connection& conn, const std::string& suffix) {
  // The suffix carries the WHERE and ORDER BY parts and relies on the aliases t and p from
  // kTrackQuery.
  db::Statement statement = conn.prepare(std::string(tracks::kTrackQuery) + " " + suffix);
  Json list = Json::array();
  while (statement.step()) {
    // The same table description drives both the reading of columns and the naming of keys, so the
    // two must agree in order.
    list.push_back(db::record_json(db::read_record(statement, tracks::kTrackTable), tracks::kTrackTable));
  }
  return list.dump();
}

TEST_F(TrackQueries, ListsKeepTheirBytesWithAwkwardStringsAndIntegerLimits) {
  // Quotes, backslashes, every kind of control character, DEL, a NUL inside a
  // text, multi-byte UTF-8 (and U+2028, which JSON leaves alone), empty texts.
  const std::string awkward = "CAST(x'225c2f0001071f7f0a0d09080c' AS TEXT) || 'é 中文 🎵 \u2028' || char(8232) || ''";
  const std::string project = add_project("Q\"uote\\d \t");
  const std::string empty_name = add_project("");
  sql("PRAGMA foreign_keys = OFF");  // a primary artist that names no artist row
  sql("INSERT INTO artists (id, name, created_date, modified_date) VALUES ('a1', " + awkward + ", 'x', 'x')");
  // The durations run from near the top of the double range (1e300) to its smallest positive value
  // (5e-324). 1e999 overflows to infinity, which JSON cannot express as a number.
  sql("INSERT INTO files (id, track_id, filename, original_filename, file_path, file_type, size_bytes,"
      " duration_seconds, sample_rate, bit_depth, channels, created_date) VALUES"
      " ('f1', 't1', '', 'o', " + awkward + ", 'audio_master', 1, 1e300, 2147483647, -2147483648, 0, 'x'),"
      " ('f2', 't2', 'b.wav', 'o', '/b', 'audio_master', 1, 5e-324, NULL, NULL, NULL, 'x'),"
      " ('f3', 't3', 'c.wav', 'o', '/c', 'audio_master', 1, 1e999, 1, 2, 3, 'x')");
  struct Row {
    const char* id;
    std::string project_id;
    std::string values;  // track_number, disc_number, primary_artist_id, featuring_artists, master_file_id,
                         // year, bpm, explicit, order_index, notes, title
  };
  const Row rows[] = {
      {"t1", project, "2147483647, -2147483648, 'a1', 'feat', 'f1', 0, 120, -1, -2147483648, " + awkward + ", ''"},
      {"t2", project, "NULL, NULL, NULL, " + awkward + ", 'f2', -2147483648, 0.1, 2147483647, 2147483647, '', 'x'"},
      {"t3", empty_name, "-1, 0, 'gone', NULL, 'f3', 2147483647, -0.0, 0, 0, NULL, " + awkward},
      {"t4", empty_name, "1, 1, NULL, NULL, 'no-file', NULL, 1.7976931348623157e308, 2, 5, 'n', 'y'"},
      {"t5", project, "3, NULL, NULL, NULL, NULL, NULL, 123456789012345678, 1, 7, NULL, 'z'"},
      {"t6", project, "4, NULL, NULL, NULL, NULL, NULL, 1e999, 1, 7, NULL, 'z'"},
      {"t7", project, "5, NULL, NULL, NULL, NULL, NULL, -1e-7, 1, 7, NULL, 'z'"},
  };
  for (const Row& row : rows) {
    // The awkward text is an SQL expression, so it goes in without quotes around it. It also fills
    // isrc, modified_date and modified_by, while created_by is empty.
    sql("INSERT INTO tracks (id, project_id, track_number, disc_number, primary_artist_id, featuring_artists,"
        " master_file_id, year, bpm, explicit, order_index, notes, title, isrc, created_date, modified_date,"
        " created_by, modified_by) VALUES ('" + std::string(row.id) + "', '" + row.project_id + "', " + row.values +
        ", " + awkward + ", '2024-01-01T00:00:00+00:00', " + awkward + ", '', " + awkward + ")");
  }
  // Turning enforcement back on does not recheck stored rows, so t3 keeps its artist id "gone".
  sql("PRAGMA foreign_keys = ON");

  // No two rows tie on all sort keys, so both sides have just one valid order: t3, t4, t1, t5, t6,
  // t7, t2. The empty project name comes first, and t5 to t7 share index 7 and are split by
  // numbers 3, 4 and 5.
  const std::string library_order = "ORDER BY p.name ASC, t.order_index ASC, t.track_number ASC NULLS LAST";
  const std::string project_order =
      "WHERE t.project_id = '" + project + "' ORDER BY t.order_index ASC, t.track_number ASC NULLS LAST";
  std::string all_before, project_before;
  with_database(state_, [&](db::DatabaseHandle& db) {
    all_before = list_through_records(db.conn, library_order);
    project_before = list_through_records(db.conn, project_order);
  });
  // These checks keep the comparison from passing on nothing: the reference must hold all seven
  // tracks and an escaped NUL, which shows that the text was not cut short there.
  ASSERT_EQ(Json::parse(all_before).size(), 7u);
  ASSERT_NE(all_before.find("\\u0000"), std::string::npos);

  const Reply all = call("get_all_tracks", Json::object());
  ASSERT_TRUE(all.ok) << all.body;
  EXPECT_EQ(all.body, all_before);
  const Reply of_project = call("get_tracks", {{"projectId", project}});
  ASSERT_TRUE(of_project.ok) << of_project.body;
  EXPECT_EQ(of_project.body, project_before);
}

TEST_F(TrackQueries, UnknownTrackIdHasNoRow) {
  // Unlike a list for an unknown project, a single read without a match is an error.
  EXPECT_EQ(error("get_track", {{"id", "missing"}}), "Query returned no rows");
}

TEST(TrackQueriesWithoutDatabase, EveryTrackCommandWaitsForInitDatabase) {
  AppState state;
  testing::RecordingApp app;
  TaskPool pool(1);
  const CommandRegistry registry = build_command_registry();
  Dispatcher dispatcher(registry, state, app, pool);
  // Each call carries filled-in arguments, so that the closed database is what makes it fail.
  const std::pair<const char*, Json> calls[] = {
      {"get_tracks", {{"projectId", "p"}}},
      {"get_all_tracks", Json::object()},
      {"get_track", {{"id", "t"}}},
      {"create_track", {{"input", {{"project_id", "p"}, {"title", "t"}}}}},
      {"update_track", {{"input", {{"id", "t"}}}}},
      {"delete_track", {{"id", "t"}}},
      {"reorder_tracks", {{"items", Json::array()}}},
      {"get_master_file_info", {{"trackId", "t"}}},
      {"get_project_metadata", {{"projectId", "p"}}},
      {"set_project_metadata", {{"projectId", "p"}, {"metadata", Json::object()}}},
  };
  for (const auto& [name, args] : calls) {
    Reply reply;
    // The reply is inspected as soon as dispatch returns, so the test counts on the callback
    // having run by then.
    ASSERT_TRUE(dispatcher.dispatch(name, args, [&reply](Reply r) { reply = std::move(r); })) << name;
    EXPECT_FALSE(reply.ok) << name;
    EXPECT_EQ(reply.body, "Database not initialized") << name;
  }
}

}  // namespace
}  // namespace nubo
