// Master files: import into the project's "tracks" folder with the real
// ffprobe, renaming on a clash, use in place, the recorded facts, and the
// removal of the stored copy when its track is deleted.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "commands/tracks/audio_probe.hpp"
#include "core/path_text.hpp"
#include "support/tracks_fixture.hpp"

namespace nubo {
namespace {

namespace fs = std::filesystem;

// Gives each test a real audio file in a folder of its own, apart from the project folders, and
// the means to compare file rows with what lies on disk. A source there has to be copied into the
// project, whereas one already inside it is used in place.
class MasterFiles : public testing::TrackLibraryTest {
 protected:
  MasterFiles() {
    pick(source_dir_.path());
    fs::create_directories(source_dir_.path());
    // The folder has to exist before the tone can be written into it.
    testing::make_tone(tone_);
  }

  Json create_with_master(const std::string& project, const std::string& path) {
    return ok("create_track", {{"input", {{"project_id", project}, {"title", "t"}, {"master_file_path", path}}}});
  }

  // The `files` rows of a track, oldest first, as {filename, original_filename, file_path, format, size}.
  std::vector<Json> file_rows(const std::string& track_id) {
    // Reads the table itself, so rows that are no longer a track's master are seen too. Each row
    // becomes an array, with file_type, created_by and project_id after the five values named
    // above. project_id is reduced to "set" or null because the tests ask just whether there is
    // one.
    return with_database(state_, [&](db::DatabaseHandle& db) {
      auto statement = db.conn.prepare(
          "SELECT filename, original_filename, file_path, format, size_bytes, file_type, created_by, project_id"
          " FROM files WHERE track_id = ?1 ORDER BY rowid");
      statement.bind(1, track_id);
      std::vector<Json> rows;
      while (statement.step()) {
        rows.push_back({statement.text(0), statement.text(1), statement.text(2), statement.text(3),
                        statement.optional_int64(4) ? Json(*statement.optional_int64(4)) : Json(),
                        statement.text(5), statement.text(6), statement.optional_text(7) ? Json("set") : Json()});
      }
      return rows;
    });
  }

  // Must stay declared before tone_: members are initialised in order of declaration, and tone_ is
  // built from this folder's path.
  testing::TempDir source_dir_;
  // The upper-case extension shows where case is kept and where it is lowered: a plain copy stays
  // "Tone.WAV", the recorded format is "wav", and a renamed copy ends in ".wav".
  const fs::path tone_ = source_dir_.path() / "Tone.WAV";
};

TEST_F(MasterFiles, ImportCopiesIntoTracksAndRecordsTheProbedFacts) {
  const std::string project = add_project("Import");
  const Json created = create_with_master(project, tone_.string());
  const std::string id = created["id"];
  const fs::path copy = project_folder(project) / "tracks" / "Tone.WAV";

  // The reply carries the source path and no facts; the stored track the copy's.
  EXPECT_EQ(created["master_file_path"], tone_.string());
  EXPECT_TRUE(created["duration_seconds"].is_null());
  ASSERT_TRUE(fs::exists(copy));
  // The import copies and does not move, so the user's own file stays where it was.
  EXPECT_TRUE(fs::exists(tone_));

  const Json track = ok("get_track", {{"id", id}});
  EXPECT_EQ(track["master_file_id"], created["master_file_id"]);
  EXPECT_EQ(track["master_file_path"], copy.string());
  EXPECT_EQ(track["master_filename"], "Tone.WAV");
  EXPECT_EQ(track["duration_seconds"], 1.0);
  EXPECT_EQ(track["sample_rate"], 44100);
  EXPECT_EQ(track["channels"], 2);
  EXPECT_EQ(track["bit_depth"], 16);  // 16-bit PCM has no raw sample bits, only bits per sample

  const auto rows = file_rows(id);
  ASSERT_EQ(rows.size(), 1u);
  // Compares the whole row at once. The size is that of the copy, the format is in lower case
  // although the name is not, and project_id stays null because the file is tied to its track.
  EXPECT_EQ(rows[0], Json({"Tone.WAV", "Tone.WAV", copy.string(), "wav", static_cast<std::int64_t>(fs::file_size(copy)),
                           "audio_master", "nubo", nullptr}));

  const Json info = ok("get_master_file_info", {{"trackId", id}});
  // The texts are compared rather than the values, because JSON numbers 1 and 1.0 are equal as
  // values. As text they differ, so this also holds the duration to being a real.
  EXPECT_EQ(info.dump(), Json({{"id", created["master_file_id"]}, {"filename", "Tone.WAV"}, {"file_path", copy.string()},
                               {"duration_seconds", 1.0}, {"sample_rate", 44100}, {"bit_depth", 16},
                               {"channels", 2}, {"size_bytes", fs::file_size(copy)}})
                         .dump());
}

TEST_F(MasterFiles, BitDepthComesFromTheRawSampleBits) {
  const std::string project = add_project("Flac");
  const fs::path flac = source_dir_.path() / "tone.flac";
  // Mono at 48000 Hz, so these facts differ from those of the default tone and cannot be mistaken
  // for them. For FLAC ffprobe reports the depth as raw sample bits, which it does not do for the
  // 16-bit WAV.
  testing::make_tone(flac, {"-ac", "1", "-ar", "48000", "-c:a", "flac", "-sample_fmt", "s16"});
  const Json track = ok("get_track", {{"id", create_with_master(project, flac.string())["id"]}});
  EXPECT_EQ(track["bit_depth"], 16);
  EXPECT_EQ(track["sample_rate"], 48000);
  EXPECT_EQ(track["channels"], 1);
}

TEST_F(MasterFiles, ASecondImportOfTheSameSourceIsRenamedAndBecomesTheMaster) {
  const std::string project = add_project("Clash");
  const std::string id = create_with_master(project, tone_.string())["id"];
  // "Tone.WAV" is already taken in the tracks folder by the first import, so the second copy needs
  // another name and must not overwrite the first.
  ASSERT_EQ(ok("update_track", {{"input", {{"id", id}, {"master_file_path", tone_.string()}}}}), nullptr);

  const auto rows = file_rows(id);
  ASSERT_EQ(rows.size(), 2u);
  // The track must point at the newer file, whose id also supplies the new name: an id beginning
  // with "3fa2c1" gives "Tone_3fa2c1.wav", made of the stem, the first six characters and the
  // lower-case extension.
  const std::string second_id = *scalar("SELECT master_file_id FROM tracks WHERE id = '" + id + "'");
  const std::string renamed = "Tone_" + second_id.substr(0, 6) + ".wav";
  EXPECT_EQ(rows[1][0], renamed);
  // The original name is kept beside the new one, so the rename does not lose what the source was
  // called.
  EXPECT_EQ(rows[1][1], "Tone.WAV");
  EXPECT_EQ(rows[1][2], (project_folder(project) / "tracks" / renamed).string());
  // Replacing a master removes neither the earlier file nor its row.
  EXPECT_TRUE(fs::exists(project_folder(project) / "tracks" / "Tone.WAV"));
  EXPECT_TRUE(fs::exists(project_folder(project) / "tracks" / renamed));

  const Json info = ok("get_master_file_info", {{"trackId", id}});
  EXPECT_EQ(info["id"], second_id);
  EXPECT_EQ(info["filename"], renamed);
}

TEST_F(MasterFiles, MasterLinkedByUpdateLeavesModifiedDateAlone) {
  const std::string project = add_project("Relink");
  const std::string id = ok("create_track", {{"input", {{"project_id", project}, {"title", "t"}}}})["id"];
  sql("UPDATE tracks SET modified_date = '2000-01-01T00:00:00+00:00'");
  // The master path is the one thing given, so no field of the track itself is edited and its date
  // must stand still.
  ok("update_track", {{"input", {{"id", id}, {"master_file_path", tone_.string()}}}});
  const Json track = ok("get_track", {{"id", id}});
  // Shows that the link was really made; otherwise an unchanged date would prove nothing.
  EXPECT_EQ(track["master_filename"], "Tone.WAV");
  EXPECT_EQ(track["modified_date"], "2000-01-01T00:00:00+00:00");
}

TEST_F(MasterFiles, SourcesInsideTheProjectAreUsedWhereTheyLie) {
  const std::string project = add_project("In place");
  const fs::path folder = project_folder(project);
  fs::create_directories(folder / "documents");
  fs::copy_file(tone_, folder / "documents" / "mix.wav");

  struct Case {
    const char* description;
    std::string source;
    const char* filename;
  };
  // Whether a source lies inside the project is judged after "." and doubled separators are
  // resolved, yet the path is recorded as it was spelled. The empty source in the last row stands
  // for the first track's copy, whose path is not known until the import below has run.
  const Case cases[] = {
      {"plain path in documents", (folder / "documents" / "mix.wav").string(), "mix.wav"},
      {"dots and doubled separators", folder.string() + "/./documents//mix.wav", "mix.wav"},
      {"stored copy given again", "", "Tone.WAV"},
  };
  // This import makes the one file in the tracks folder, which the last row then gives as its
  // source.
  const std::string first = create_with_master(project, tone_.string())["id"];
  const std::string copy = file_rows(first)[0][2];
  for (const Case& c : cases) {
    const std::string source = c.source.empty() ? copy : c.source;
    const std::string id = create_with_master(project, source)["id"];
    const auto rows = file_rows(id);
    ASSERT_EQ(rows.size(), 1u) << c.description;
    EXPECT_EQ(rows[0][0], c.filename) << c.description;
    EXPECT_EQ(rows[0][2], source) << c.description;  // the text as given, nothing copied
    EXPECT_EQ(ok("get_track", {{"id", id}})["duration_seconds"], 1.0) << c.description;
  }
  // Counts the folder's entries: just the copy from the first import, so none of the three cases
  // added a file.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder / "tracks"), fs::directory_iterator()), 1);
}

TEST_F(MasterFiles, APathThatOnlyLooksInsideTheProjectIsCopied) {
  const std::string project = add_project("Escape");
  const fs::path folder = project_folder(project);
  // Lies beside the project folder, still within the library. Going up one level from the project
  // leads here, so being in the library is not enough for use in place.
  const fs::path outside = folder.parent_path() / "loose.wav";
  fs::copy_file(tone_, outside);
  // Starts with the project folder's text but leaves it through "..".
  const std::string source = folder.string() + "/../loose.wav";
  const std::string id = create_with_master(project, source)["id"];
  const auto rows = file_rows(id);
  ASSERT_EQ(rows.size(), 1u);
  // The copy's path is recorded, not the given one. A comparison of the text's start would have
  // kept the source in place and tied the track to a file outside its project.
  EXPECT_EQ(rows[0][2], (folder / "tracks" / "loose.wav").string());
  EXPECT_TRUE(fs::exists(folder / "tracks" / "loose.wav"));

  // So deleting the track removes the copy, never the file outside.
  ok("delete_track", {{"id", id}});
  EXPECT_FALSE(fs::exists(folder / "tracks" / "loose.wav"));
  EXPECT_TRUE(fs::exists(outside));
}

TEST_F(MasterFiles, MissingSourceInsideTheProjectIsRecordedWithoutFacts) {
  const std::string project = add_project("Missing");
  // The path lies in the project, so nothing has to be copied and the create succeeds with empty
  // facts. A missing source outside the project fails instead, because there the copy cannot be
  // made.
  const std::string source = (project_folder(project) / "documents" / "absent.wav").string();
  const std::string id = create_with_master(project, source)["id"];
  const Json info = ok("get_master_file_info", {{"trackId", id}});
  EXPECT_EQ(info["file_path"], source);
  for (const char* key : {"duration_seconds", "sample_rate", "bit_depth", "channels", "size_bytes"}) {
    EXPECT_TRUE(info[key].is_null()) << key;
  }
}

TEST_F(MasterFiles, ImportWithoutFfprobeStillSucceeds) {
  const std::string project = add_project("No probe");
  testing::TempDir empty_path;
  // With PATH naming an empty folder, ffprobe cannot be found. The tone was made in the
  // constructor, before this change took hold.
  const testing::ScopedEnv path("PATH", empty_path.path().string());
  const std::string id = create_with_master(project, tone_.string())["id"];
  const Json info = ok("get_master_file_info", {{"trackId", id}});
  EXPECT_EQ(info["filename"], "Tone.WAV");
  // The size does not come from the probe, so it is recorded even when the other facts are not.
  EXPECT_EQ(info["size_bytes"], fs::file_size(tone_));
  for (const char* key : {"duration_seconds", "sample_rate", "bit_depth", "channels"}) {
    EXPECT_TRUE(info[key].is_null()) << key;
  }
}

TEST_F(MasterFiles, ImportFailuresKeepTheirCauseAndLeaveNoRow) {
  const std::string project = add_project("Failures");
  const std::string id = ok("create_track", {{"input", {{"project_id", project}, {"title", "t"}}}})["id"];

  // An unknown track is an error here because the import needs its project's folder first. The
  // same id without a master path is answered with null.
  EXPECT_EQ(error("update_track", {{"input", {{"id", "ghost"}, {"master_file_path", tone_.string()}}}}),
            "Could not find project folder: Query returned no rows");

  // A regular file where the project folder should be.
  const fs::path blocked = library_ / "blocked";
  std::ofstream(blocked) << "not a folder";
  // The tracks folder would have to be created beneath a regular file, which the system refuses
  // with error 20.
  sql("UPDATE projects SET folder_path = '" + blocked.string() + "' WHERE id = '" + project + "'");
  // A title is given along with the master to show the order of work: the import comes first, so
  // its failure must leave the title unwritten.
  EXPECT_EQ(error("update_track", {{"input", {{"id", id}, {"master_file_path", tone_.string()}, {"title", "x"}}}}),
            "Failed to create tracks dir: Not a directory (os error 20)");
  EXPECT_EQ(ok("get_track", {{"id", id}})["title"], "t");  // nothing after the failed import ran
  EXPECT_EQ(sql_count("SELECT COUNT(*) FROM files"), 0);
}

TEST_F(MasterFiles, ACreateWhoseMasterFailsStoresNoTrack) {
  const std::string project = add_project("Ghosts");
  const fs::path tracks = project_folder(project) / "tracks";
  // Never created, and outside the project, so the import has to copy it and fails there.
  const std::string gone = (source_dir_.path() / "gone.wav").string();
  const Json input = {{"project_id", project}, {"title", "Ghost"}, {"master_file_path", gone}};

  // Saving twice after the picked master went away leaves no row at all.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // The second attempt must fail just like the first: a track left by the first would appear as
    // a duplicate once the user tried again.
    EXPECT_EQ(error("create_track", {{"input", input}}),
              "Failed to copy master file: No such file or directory (os error 2)");
  }
  EXPECT_EQ(sql_count("SELECT COUNT(*) FROM tracks"), 0);

  // A failure after the copy: the copy goes too, and the update keeps the old fields.
  sql("CREATE TRIGGER refuse_files BEFORE INSERT ON files BEGIN SELECT RAISE(ABORT, 'no room for files'); END");
  // The trigger refuses the file row when the copy is already on disk, so both the database and
  // the folder have to be put back. The error is the trigger's own text, and the cleanup must not
  // replace it.
  EXPECT_EQ(error("create_track", {{"input", {{"project_id", project}, {"title", "Late"}, {"master_file_path", tone_.string()}}}}),
            "no room for files");
  EXPECT_EQ(sql_count("SELECT COUNT(*) FROM tracks"), 0);
  EXPECT_FALSE(fs::exists(tracks / "Tone.WAV"));

  const std::string id = ok("create_track", {{"input", {{"project_id", project}, {"title", "Plain"}}}})["id"];
  // The same late failure on an update: the new title must not survive it, and the track that was
  // there before must.
  EXPECT_EQ(error("update_track", {{"input", {{"id", id}, {"title", "Renamed"}, {"master_file_path", tone_.string()}}}}),
            "no room for files");
  EXPECT_EQ(ok("get_track", {{"id", id}})["title"], "Plain");
  EXPECT_FALSE(fs::exists(tracks / "Tone.WAV"));

  // Once the master can be stored, the track is stored with it.
  sql("DROP TRIGGER refuse_files");
  const Json stored = create_with_master(project, tone_.string());
  // "Plain" has index 0 and this track gets 1, so the failed creates used up no place in the
  // order.
  EXPECT_EQ(ok("get_track", {{"id", stored["id"]}})["order_index"], 1);  // after "Plain"
  EXPECT_EQ(sql_count("SELECT COUNT(*) FROM tracks"), 2);
}

TEST_F(MasterFiles, NoMasterGivesNull) {
  const std::string project = add_project("None");
  const std::string id = ok("create_track", {{"input", {{"project_id", project}, {"title", "t"}}}})["id"];
  // Three different gaps get the same answer: a track without a master, an id that names no track,
  // and below a master id that names no file row.
  EXPECT_EQ(ok("get_master_file_info", {{"trackId", id}}), nullptr);
  EXPECT_EQ(ok("get_master_file_info", {{"trackId", "ghost"}}), nullptr);
  sql("UPDATE tracks SET master_file_id = 'deleted'");
  EXPECT_EQ(ok("get_master_file_info", {{"trackId", id}}), nullptr);
}

TEST_F(MasterFiles, DeleteRemovesTheStoredCopyOnlyWhenNoOtherTrackUsesIt) {
  const std::string project = add_project("Shared");
  const std::string first = create_with_master(project, tone_.string())["id"];
  const std::string copy = file_rows(first)[0][2];
  // The second track uses the first one's copy where it lies.
  const std::string second = create_with_master(project, copy)["id"];

  // The second track's row still names the same path, so only the first track's row may go.
  // Removing the file here would leave the second track with a dead master.
  ok("delete_track", {{"id", first}});
  EXPECT_TRUE(fs::exists(copy));
  EXPECT_EQ(ok("get_track", {{"id", second}})["master_file_path"], copy);

  // With the last row that names it gone, the copy is removed as well. The picked source was never
  // the library's to delete and stays.
  ok("delete_track", {{"id", second}});
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_TRUE(fs::exists(tone_));
  EXPECT_EQ(sql_count("SELECT COUNT(*) FROM files"), 0);
}

TEST_F(MasterFiles, DeleteLeavesAMasterUsedInPlaceOutsideTheTracksFolder) {
  const std::string project = add_project("Kept");
  const fs::path documents = project_folder(project) / "documents" / "mix.wav";
  fs::create_directories(documents.parent_path());
  fs::copy_file(tone_, documents);
  const std::string id = create_with_master(project, documents.string())["id"];
  // No other track uses this file, so it is its place alone that keeps it: what lies outside the
  // tracks folder was put there by the user, and just the row is removed.
  ok("delete_track", {{"id", id}});
  EXPECT_TRUE(fs::exists(documents));
  EXPECT_EQ(sql_count("SELECT COUNT(*) FROM files"), 0);
}

TEST_F(MasterFiles, AFolderPipeOrDeviceIsNoMaster) {
  const std::string project = add_project("Not files");
  const fs::path pipe = project_folder(project) / "documents" / "live.wav";
  fs::create_directories(pipe.parent_path());
  // Stops the test if the pipe cannot be made: a missing path inside the project is accepted as a
  // master, so the check below would fail for the wrong reason.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // The pipe lies inside the project, so it would be used in place and
  // probed: without the check ffprobe waits for a writer for good.
  for (const fs::path& source : {pipe, source_dir_.path()}) {
    // The pipe lies in the project and the folder outside it, so the check has to come before the
    // choice between using a source in place and copying it. The message quotes the path as given.
    EXPECT_EQ(error("create_track", {{"input", {{"project_id", project}, {"title", "t"},
                                                {"master_file_path", source.string()}}}}),
              "The master file \"" + source.string() + "\" is not a regular file (a folder, pipe or device); choose a file.");
  }
  EXPECT_EQ(sql_count("SELECT COUNT(*) FROM files"), 0);
}

TEST_F(MasterFiles, DeleteLeavesAFileThatATracksLinkLeadsOutTo) {
  const std::string project = add_project("Linked tracks");
  const testing::TempDir outside;
  // Takes the name "Tone.WAV" in the linked folder in advance, so the import must rename its copy
  // and the folder then holds two files.
  fs::copy_file(tone_, outside.path() / "Tone.WAV");
  fs::create_symlink(outside.path(), project_folder(project) / "tracks");
  // The copy lands in the linked folder: its path reads as inside the project, the file is not.
  const std::string id = create_with_master(project, tone_.string())["id"];
  ok("delete_track", {{"id", id}});
  // Both files must still be there. The recorded path reads as inside the tracks folder, so the
  // delete has to follow the link to learn where the file really lies; judged by the text alone it
  // would leave one.
  EXPECT_EQ(std::distance(fs::directory_iterator(outside.path()), fs::directory_iterator()), 2);
}

TEST(FfprobeOutput, ValuesAreTakenOnlyInTheirOwnJsonKinds) {
  // An empty optional means that the fact must be reported as unknown, which is not the same as 0.
  struct Case {
    const char* description;
    const char* output;
    std::optional<double> duration;
    std::optional<std::int32_t> sample_rate, bit_depth, channels;
  };
  // Facts are read one by one, so a bad one does not spoil its neighbours: a sample rate of
  // 2147483648 is one too large and dropped, while the "-.5" beside it is read as -0.5. Channels
  // are cut to 32 bits instead, so 4294967298, which is 2 to the power 32 plus 2, gives 2. A depth
  // of "-8" is refused and one of "0" passes the question on to the next source. Text must match
  // in full, so a leading space or "16.0" for an integer gives nothing.
  const Case cases[] = {
      {"typical stream", R"({"streams":[{"sample_rate":"48000","channels":2,"duration":"215.04"}]})", 215.04, 48000,
       std::nullopt, 2},
      {"raw sample bits", R"({"streams":[{"bits_per_raw_sample":"24"}]})", std::nullopt, std::nullopt, 24,
       std::nullopt},
      {"numbers where texts belong", R"({"streams":[{"sample_rate":48000,"duration":1.5,"bits_per_raw_sample":16}]})",
       std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"texts where a number belongs", R"({"streams":[{"channels":"2"}]})", std::nullopt, std::nullopt,
       std::nullopt, std::nullopt},
      {"channels with a fraction", R"({"streams":[{"channels":2.0}]})", std::nullopt, std::nullopt, std::nullopt,
       std::nullopt},
      {"channels keep their low 32 bits", R"({"streams":[{"channels":4294967298}]})", std::nullopt, std::nullopt,
       std::nullopt, 2},
      {"signs and exponents",
       R"({"streams":[{"sample_rate":"+44100","duration":"1e3","bits_per_raw_sample":"-8"}]})", 1000.0, 44100,
       std::nullopt, std::nullopt},
      // Bit depth: raw sample bits, else bits per sample, else a PCM codec's integer sample format.
      {"16-bit PCM WAV", R"({"streams":[{"codec_name":"pcm_s16le","sample_fmt":"s16","bits_per_sample":16}]})",
       std::nullopt, std::nullopt, 16, std::nullopt},
      {"raw bits win over bits per sample",
       R"({"streams":[{"bits_per_raw_sample":"24","bits_per_sample":32}]})", std::nullopt, std::nullopt, 24,
       std::nullopt},
      {"zero raw bits fall through", R"({"streams":[{"bits_per_raw_sample":"0","bits_per_sample":24}]})",
       std::nullopt, std::nullopt, 24, std::nullopt},
      {"PCM sample format alone", R"({"streams":[{"codec_name":"pcm_u8","sample_fmt":"u8","bits_per_sample":0}]})",
       std::nullopt, std::nullopt, 8, std::nullopt},
      {"a lossy codec's float format says nothing",
       R"({"streams":[{"codec_name":"mp3","sample_fmt":"fltp","bits_per_sample":0}]})", std::nullopt, std::nullopt,
       std::nullopt, std::nullopt},
      {"an integer format outside PCM says nothing", R"({"streams":[{"codec_name":"alac","sample_fmt":"s32p"}]})",
       std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"unparsable texts", R"({"streams":[{"sample_rate":" 44100","duration":"N/A","bits_per_raw_sample":"16.0"}]})",
       std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"integer text beyond 32 bits", R"({"streams":[{"sample_rate":"2147483648","duration":"-.5"}]})", -0.5,
       std::nullopt, std::nullopt, std::nullopt},
      {"only the first stream counts", R"({"streams":[{},{"sample_rate":"8000"}]})", std::nullopt, std::nullopt,
       std::nullopt, std::nullopt},
      {"no audio stream", R"({"streams":[]})", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"no streams member", R"({"format":{}})", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"not JSON", "Invalid data found", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"two JSON values", R"({"streams":[{"channels":2}]} {})", std::nullopt, std::nullopt, std::nullopt,
       std::nullopt},
  };
  // Output that is not exactly one JSON value gives a probe without facts rather than an
  // exception, so odd ffprobe output cannot stop an import.
  for (const Case& c : cases) {
    const tracks::AudioProbe probe = tracks::parse_ffprobe_output(c.output);
    EXPECT_EQ(probe.duration_seconds, c.duration) << c.description;
    EXPECT_EQ(probe.sample_rate, c.sample_rate) << c.description;
    EXPECT_EQ(probe.bit_depth, c.bit_depth) << c.description;
    EXPECT_EQ(probe.channels, c.channels) << c.description;
  }
}

TEST(PathText, NamesAndPlacesAreTakenFromTheTextAlone) {
  // A trailing separator or "." is ignored, but a final ".." gives an empty name, since it points
  // at a parent and not at a named entry.
  EXPECT_EQ(last_component("/a/b/Song.WAV"), "Song.WAV");
  EXPECT_EQ(last_component("/a/b/"), "b");
  EXPECT_EQ(last_component("/a/b/."), "b");
  EXPECT_EQ(last_component("/a/.."), "");
  EXPECT_EQ(last_component("/"), "");
  // The last dot splits the name and the case is kept. A leading dot starts a hidden name and no
  // extension, and a trailing dot gives an extension that is present but empty, unlike a name
  // without a dot.
  EXPECT_EQ(name_extension("a.tar.GZ"), "GZ");
  EXPECT_EQ(name_extension(".hidden"), std::nullopt);
  EXPECT_EQ(name_extension("noext"), std::nullopt);
  EXPECT_EQ(name_extension("trailing."), "");
  // The stem is what the extension leaves over: "a.tar" beside "GZ", and the whole of ".hidden",
  // which has no extension.
  EXPECT_EQ(name_stem("a.tar.GZ"), "a.tar");
  EXPECT_EQ(name_stem(".hidden"), ".hidden");

  // The two answers differ for the folder itself, which lies within but not strictly within.
  struct Case {
    const char* path;
    const char* folder;
    bool within;
    bool strictly;
  };
  // Paths are resolved before they are compared, part by part. "/lib/p/tracks/../../p/a.wav"
  // climbs to "/lib" and comes back to "/lib/p/a.wav", so it is inside, while "/lib/pp/a.wav"
  // shares the letters of "/lib/p" but not the folder. A ".." at the root stays at the root.
  const Case cases[] = {
      {"/lib/p/tracks/a.wav", "/lib/p", true, true},
      {"/lib/p//tracks/./a.wav", "/lib/p/", true, true},
      {"/lib/p", "/lib/p/", true, false},
      {"/lib/p/../q/a.wav", "/lib/p", false, false},
      {"/lib/p/tracks/../../p/a.wav", "/lib/p", true, true},
      {"/lib/pp/a.wav", "/lib/p", false, false},
      {"/../lib/p/a.wav", "/lib/p", true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lies_within(c.path, c.folder), c.within) << c.path;
    EXPECT_EQ(lies_strictly_within(c.path, c.folder), c.strictly) << c.path;
  }
  // Both reduce to "/lib/p/a.wav". The folder x need not exist, because the disk is not asked, and
  // for the same reason names that differ in case are different places.
  EXPECT_TRUE(same_location("/lib/p/./a.wav", "/lib//p/x/../a.wav"));
  EXPECT_FALSE(same_location("/lib/p/A.wav", "/lib/p/a.wav"));
}

}  // namespace
}  // namespace nubo
