// Starting a release build through the full command table: what is read, the
// job row, the first event before the worker's, and the job's end.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

#include "commands/backup/backup_copy.hpp"
#include "commands/settings/ffmpeg_location.hpp"
#include "core/paths.hpp"
#include "startup/registration.hpp"
#include "support/command_caller.hpp"
#include "support/export_media.hpp"
#include "support/library.hpp"

namespace nubo {
namespace {

namespace fs = std::filesystem;

// Compared with the whole reply body, so the wording is checked to the letter.
constexpr const char* kNotConfigured = "ffmpeg is not configured. Please install or set the path in Settings.";

// ffmpeg_path is a Json value, not a string, so that a test can write null as well as text. Each
// call replaces the earlier file, and the temporary stream is closed at the end of its statement,
// so the next command reads a complete file.
void write_config(const Json& ffmpeg_path, const fs::path& library = "/lib") {
  fs::create_directories(app_data_dir());
  std::ofstream(app_data_dir() / "config.json")
      << Json{{"library_path", library.string()}, {"database_path", (library / ".nubo.db").string()},
              {"ffmpeg_path", ffmpeg_path}, {"setup_complete", true}}
             .dump(2);
}

// The events of one job, once its last "job_updated" has arrived.
std::vector<std::pair<std::string, Json>> wait_for_job_end(const testing::RecordingApp& app, const std::string& job_id) {
  // A steady clock keeps the 60 second limit independent of changes to the system time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    // Collected afresh on each pass, because app.events() is read again from its start; keeping
    // the list between passes would duplicate events.
    std::vector<std::pair<std::string, Json>> mine;
    bool ended = false;
    for (const auto& [event, payload] : app.events()) {
      if (payload["job_id"] != job_id) continue;
      mine.emplace_back(event, payload);
      // Any status other than "running" ends the wait, so a job that finishes with "error" returns
      // as promptly as one that is "done".
      ended = ended || (event == "job_updated" && payload["status"] != "running");
    }
    if (ended) return mine;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // FAIL and the ASSERT macros return void and cannot be used in a function with a result, so the
  // timeout is recorded as a non-fatal failure and an empty list goes back.
  ADD_FAILURE() << "job " << job_id << " did not end";
  return {};
}

// A job row written by a process that was killed before its export ended.
void leave_job_of_killed_process(const fs::path& db_path, const std::string& job_id) {
  // A real second process is needed: the row must belong to an export that this process never
  // started.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    try {
      db::Connection conn = db::Connection::open_existing(db_path);
      conn.prepare("INSERT INTO jobs (id, job_type, label, status, started_date) "
                   "VALUES (?1, 'export', 'Export: Old', 'running', '2024-01-01T00:00:00+00:00')")
          .bind_all(job_id)
          .run();
    } catch (...) {
      // Leaves the child without running the exit handlers and static destructors inherited from
      // the test process. The normal exit also makes WIFSIGNALED false below, so a failed insert
      // is noticed by the parent.
      std::_Exit(1);
    }
    ::raise(SIGKILL);
  }
  int status = 0;
  // Waiting reaps the child and guarantees that the row is written before the test goes on.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

// Runs build_release through a real command registry, task pool and library, with events recorded
// in app_. Members are initialised in the order declared, so dispatcher_ must stay after the
// registry, library, app and pool it is built from; it is also destroyed before them.
class BuildReleaseTest : public ::testing::Test {
 protected:
  // The media files are made once and shared by all tests of the suite; the tests only use their
  // paths as sources.
  static void SetUpTestSuite() { media_ = new testing::ExportMedia(); }
  static void TearDownTestSuite() {
    delete media_;
    media_ = nullptr;
  }

  // Each track covers a different case. t1 has a number, a master and full tags; t2 lacks a
  // number, a primary artist and a disc number; t3 has no master, so nothing can be exported from
  // it; t4 is complete but is put in no release.
  void SetUp() override {
    write_config("ffmpeg");
    project_folder_ = library_.root() / "projects" / "live-set";
    library_.add_project("p1", project_folder_.string());
    library_.exec("INSERT INTO artists (id, name, created_date, modified_date) "
                  "VALUES ('a1', 'Ann', '2024-01-01T00:00:00+00:00', '2024-01-01T00:00:00+00:00')");
    library_.add_file("cover", media_->cover.string(), "artwork_cover", std::nullopt, "p1");
    library_.exec("UPDATE projects SET cover_file_id = 'cover' WHERE id = 'p1'");
    add_track("t1", "Intro", 1, media_->tone.string());
    add_track("t2", "Second", std::nullopt, media_->tone.string());
    add_track("t3", "Sketch", 3, std::nullopt);
    add_track("t4", "Not Released", 4, media_->tone.string());
    library_.exec("UPDATE tracks SET primary_artist_id = 'a1', featuring_artists = 'Guest', album = 'LP', year = 2024 "
                  "WHERE id = 't1'");
    library_.exec("UPDATE tracks SET featuring_artists = 'Guest Only', disc_number = NULL WHERE id = 't2'");
  }

  void add_track(const std::string& id, const std::string& title, std::optional<std::int32_t> number,
                 std::optional<std::string> master) {
    library_.add_track(id, "p1", title);
    // Runs for an absent number too, so that the column holds NULL whatever the library helper
    // stored when it added the track.
    library_.exec("UPDATE tracks SET track_number = ?1 WHERE id = ?2", number, id);
    if (master) {
      library_.add_file("m-" + id, *master, "audio_master", id, std::nullopt);
      library_.exec("UPDATE tracks SET master_file_id = ?1 WHERE id = ?2", "m-" + id, id);
    }
  }

  // A release of the project with the given tracks (in this order) and formats.
  void add_release(const std::string& id, const std::string& name, const std::optional<std::string>& label,
                   const std::vector<std::string>& track_ids, const std::vector<std::string>& formats) {
    library_.exec("INSERT INTO releases (id, project_id, name, version_label, created_date, modified_date) "
                  "VALUES (?1, 'p1', ?2, ?3, '2024-01-01T00:00:00+00:00', '2024-01-01T00:00:00+00:00')",
                  id, name, label);
    // Stored in reverse so that only the order column can put them right.
    for (std::size_t i = track_ids.size(); i-- > 0;) {
      // The order values have gaps: for t1, t2, t3 the rows go in as t3 with 20, t2 with 10 and t1
      // with 0. A position in the release is therefore not the stored value, and t2 must still
      // come out as number 2.
      library_.exec("INSERT INTO release_tracks (id, release_id, track_id, track_order) VALUES (?1, ?2, ?3, ?4)",
                    id + "-" + track_ids[i], id, track_ids[i], static_cast<std::int32_t>(i * 10));
    }
    for (const auto& format : formats) {
      library_.exec("INSERT INTO release_formats (id, release_id, format, normalize) VALUES (?1, ?2, ?3, 0)",
                    id + "-" + format, id, format);
    }
  }

  Reply build(const std::string& release_id) {
    return testing::call_command(dispatcher_, "build_release", {{"releaseId", release_id}});
  }

  // For tests that need a running job. A refused build is recorded as a failure and gives an empty
  // id, since an error body need not be JSON.
  std::string started_job(const std::string& release_id) {
    const Reply reply = build(release_id);
    EXPECT_TRUE(reply.ok) << reply.body;
    return reply.ok ? Json::parse(reply.body)["job_id"].get<std::string>() : "";
  }

  static testing::ExportMedia* media_;
  testing::FakeHome home_;
  testing::Library library_;
  fs::path project_folder_;
  CommandRegistry registry_ = build_command_registry();
  testing::RecordingApp app_;
  TaskPool pool_{2};
  Dispatcher dispatcher_{registry_, library_.state(), app_, pool_};
};

testing::ExportMedia* BuildReleaseTest::media_ = nullptr;

TEST_F(BuildReleaseTest, BuildsTheReleaseEndToEnd) {
  add_release("r1", "Live Set", "Deluxe", {"t1", "t2", "t3"}, {"flac", "mp3"});
  const Reply reply = build("r1");
  ASSERT_TRUE(reply.ok) << reply.body;
  const std::string job_id = Json::parse(reply.body)["job_id"];
  EXPECT_EQ(reply.body, R"({"job_id":")" + job_id + R"("})");
  EXPECT_EQ(job_id.size(), 36u);

  const auto events = wait_for_job_end(app_, job_id);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front().first, "job_updated");
  // The text of the whole payload is compared, key order included. The total is 3 because t3
  // counts although it has no master.
  EXPECT_EQ(events.front().second.dump(),
            R"({"job_id":")" + job_id + R"(","release_id":"r1","status":"running","tracks_done":0,"tracks_total":3,"errors":[]})");
  EXPECT_EQ(events.back().second["status"], "done");
  // Only t1 and t2 are converted. The missing master of t3 lowers this count but does not turn the
  // job into an error.
  EXPECT_EQ(events.back().second["tracks_done"], 2);

  // Read straight after the last event, so the worker must store the final row before it announces
  // the end.
  EXPECT_EQ(library_.scalar("SELECT label || '|' || status || '|' || job_type FROM jobs WHERE id = ?1", job_id),
            "Export: Live Set|done|export");
  // The version label is appended to the release name after " - "; a release without one uses the
  // name alone.
  const fs::path release_folder = project_folder_ / "exports" / "Live Set - Deluxe";
  const Json outputs = Json::parse(library_.scalar("SELECT output_paths FROM jobs"));
  // Outputs are listed track by track, and within a track by format. Second has no track number of
  // its own, so its "02" comes from its place in the release.
  EXPECT_EQ(outputs, Json({(release_folder / "flac" / "01 - Intro.flac").string(),
                           (release_folder / "mp3" / "01 - Intro.mp3").string(),
                           (release_folder / "flac" / "02 - Second.flac").string(),
                           (release_folder / "mp3" / "02 - Second.mp3").string()}));

  // The primary artist wins over the featuring text; without one, the featuring text is the artist.
  const testing::Probe first(release_folder / "mp3" / "01 - Intro.mp3");
  EXPECT_EQ(first.tag("artist"), "Ann");
  EXPECT_EQ(first.tag("album"), "LP");
  EXPECT_EQ(first.tag("date"), "2024");
  EXPECT_TRUE(first.has_attached_picture());
  const testing::Probe second(release_folder / "flac" / "02 - Second.flac");
  EXPECT_EQ(second.tag("artist"), "Guest Only");
  EXPECT_EQ(second.tag("track"), "2");
  EXPECT_EQ(second.tag("disc"), "<missing>");
  EXPECT_TRUE(second.has_attached_picture());

  // Tracks of the project outside the release are not read.
  for (const auto& [event, payload] : events) EXPECT_NE(payload.value("track_title", ""), "Not Released");
}

TEST_F(BuildReleaseTest, TheJobIsListedAsRunningUntilTheWorkerEnds) {
  add_release("r1", "A/B: C", std::nullopt, {"t1"}, {"wav"});
  const std::string job_id = started_job("r1");
  // Called without waiting, so the worker may or may not have ended; only the label, which does
  // not depend on that, is compared.
  const Reply listed = testing::call_command(dispatcher_, "get_jobs", Json::object());
  const Json jobs = Json::parse(listed.body);
  ASSERT_EQ(jobs.size(), 1u);
  // The label keeps the stored name; only the folder name is cleaned.
  EXPECT_EQ(jobs[0]["label"], "Export: A/B: C");
  wait_for_job_end(app_, job_id);
  // The slash and the colon each become an underscore and the space stays, so "A/B: C" gives "A_B_
  // C".
  EXPECT_TRUE(fs::exists(project_folder_ / "exports" / "A_B_ C" / "wav" / "01 - Intro.wav"));
  EXPECT_NE(library_.scalar("SELECT completed_date FROM jobs"), "<null>");
}

TEST_F(BuildReleaseTest, EmptyReleasesAndTwoBuildsMakeJobsOfTheirOwn) {
  add_release("empty", "Empty", std::nullopt, {}, {});
  // Both jobs are started before either is awaited, so their events may interleave;
  // wait_for_job_end separates them by id.
  const std::string first = started_job("empty"), second = started_job("empty");
  EXPECT_NE(first, second);
  for (const auto& id : {first, second}) {
    const auto events = wait_for_job_end(app_, id);
    // With no tracks there is nothing to report between the starting event and the final one.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].second["tracks_total"], 0);
    EXPECT_EQ(events[1].second["status"], "done");
  }
  EXPECT_EQ(library_.scalar("SELECT COUNT(*) FROM jobs WHERE status = 'done'"), "2");
}

TEST_F(BuildReleaseTest, AProgramThatIsNotThereFailsEveryConversionButStartsTheJob) {
  // Replaces the configuration from SetUp. The path is not empty, so it passes the check for a
  // configured ffmpeg, and the missing program shows only when a conversion launches it.
  write_config((home_.path() / "no-ffmpeg").string());
  add_release("r1", "R", std::nullopt, {"t1"}, {"flac"});
  const std::string job_id = started_job("r1");
  const auto events = wait_for_job_end(app_, job_id);
  EXPECT_EQ(events.back().second["errors"],
            Json({"Intro [flac]: Failed to launch ffmpeg: No such file or directory (os error 2)"}));
  EXPECT_EQ(library_.scalar("SELECT status FROM jobs"), "error");
}

TEST_F(BuildReleaseTest, OpeningTheLibraryEndsJobsThatNoExportOfThisProcessRuns) {
  // An ffmpeg that waits for the gate, so the live job stays running meanwhile.
  const fs::path gate = home_.path() / "gate";
  const fs::path slow_ffmpeg = home_.path() / "slow-ffmpeg";
  // The script polls for the gate file, then exec replaces the shell with the real ffmpeg and the
  // same arguments, so the conversion ends normally once the gate exists.
  testing::write_program(slow_ffmpeg, "#!/bin/sh\nwhile [ ! -e '" + gate.string() + "' ]; do sleep 0.02; done\n"
                                      "exec ffmpeg \"$@\"\n");
  // Names the test's own library instead of the default /lib, as this test also opens and restores
  // the library through commands.
  write_config(slow_ffmpeg.string(), library_.root());
  add_release("r1", "R", std::nullopt, {"t1"}, {"wav"});

  leave_job_of_killed_process(library_.db_path(), "killed-before-open");
  const std::string live = started_job("r1");
  // Joins status, errors and whether a completion date is set into one string. COALESCE is needed
  // because || with a NULL operand yields NULL, which would hide the other two parts.
  const auto job_row = [&](const std::string& id) {
    return library_.scalar("SELECT status || '|' || COALESCE(errors, '-') || '|' || (completed_date IS NOT NULL) "
                           "FROM jobs WHERE id = ?1", id);
  };
  const std::string interrupted = R"(error|["Interrupted: the application ended during the export"]|1)";

  const Reply opened = testing::call_command(dispatcher_, "init_database",
                                             {{"dbPath", library_.db_path().string()}, {"encryptionKey", ""}});
  ASSERT_EQ(opened.body, R"({"ok":true,"corrupted":false,"missing":false})");
  EXPECT_EQ(job_row("killed-before-open"), interrupted);
  EXPECT_EQ(job_row(live), "running|-|0");

  // A restore opens the library too: the copy's stranded job ends, the live one runs on.
  leave_job_of_killed_process(library_.db_path(), "killed-before-restore");
  fs::create_directories(backup_file_path().parent_path());
  // The copy is taken after the second stranded row is added and while the live job runs, so it
  // holds both as "running" and the restore has to tell them apart.
  library_.exec("VACUUM INTO ?1", backup_file_path().string());
  const Reply restored = testing::call_command(dispatcher_, "restore_from_backup", Json::object());
  ASSERT_TRUE(restored.ok) << restored.body;
  EXPECT_EQ(job_row("killed-before-restore"), interrupted);
  EXPECT_EQ(job_row(live), "running|-|0");

  // Creates the empty gate file and closes it at once. The braces matter: with parentheses this
  // would declare a variable named gate instead of opening the file.
  std::ofstream{gate};
  EXPECT_EQ(wait_for_job_end(app_, live).back().second["status"], "done");
  // The worker's final update reaches the restored database, and a job without failures stores an
  // empty list, not NULL.
  EXPECT_EQ(job_row(live), "done|[]|1");
}

TEST_F(BuildReleaseTest, FailuresBeforeTheJobLeaveNoTrace) {
  add_release("r1", "R", std::nullopt, {"t1"}, {"flac"});
  EXPECT_EQ(build("nothing").body, "Query returned no rows");

  // SQLite keeps text that it cannot convert, even in a numeric column, so the bad value is met
  // only when the build reads the row.
  library_.exec("UPDATE tracks SET year = 'soon' WHERE id = 't1'");
  EXPECT_EQ(build("r1").body, "Invalid column type Text at index: 7, name: year");
  // Cleared again so that the next build gets past the track and fails on the format row instead.
  library_.exec("UPDATE tracks SET year = NULL WHERE id = 't1'");
  library_.exec("UPDATE release_formats SET normalize = 'yes'");
  EXPECT_EQ(build("r1").body, "Invalid column type Text at index: 4, name: normalize");

  // None of the three refused builds may leave a job row or send an event, so everything is read
  // before the job is created.
  EXPECT_EQ(library_.scalar("SELECT COUNT(*) FROM jobs"), "0");
  EXPECT_TRUE(app_.events().empty());

  const Reply missing_key = testing::call_command(dispatcher_, "build_release", Json::object());
  EXPECT_EQ(missing_key.body,
            "invalid args `releaseId` for command `build_release`: command build_release missing required key releaseId");
}

TEST_F(BuildReleaseTest, FfmpegMustBeConfiguredBeforeAnythingElse) {
  AppState no_database;
  Dispatcher without_database{registry_, no_database, app_, pool_};
  const auto build_without_database = [&] {
    return testing::call_command(without_database, "build_release", {{"releaseId", "r1"}}).body;
  };
  // SetUp has configured ffmpeg, so here the missing database is the first obstacle.
  EXPECT_EQ(build_without_database(), "Database not initialized");

  struct Case {
    const char* description;
    // Two levels of absence: nullopt means no file, while a Json null is a file whose path is
    // null.
    std::optional<Json> ffmpeg_path;  // nothing: no file at all
  };
  const Case cases[] = {{"no configuration file", std::nullopt}, {"null path", Json()}, {"empty path", Json("")}};
  for (const auto& c : cases) {
    fs::remove(app_data_dir() / "config.json");
    if (c.ffmpeg_path) write_config(*c.ffmpeg_path);
    EXPECT_EQ(build_without_database(), kNotConfigured) << c.description;
    // The release r1 is never added in this test. Getting the configuration message, and not
    // "Query returned no rows", shows that ffmpeg is checked before the release is looked up.
    EXPECT_EQ(build("r1").body, kNotConfigured) << c.description;
  }
  // A file that cannot be parsed gives the same answer as a missing one, not a parse error.
  std::ofstream(app_data_dir() / "config.json") << "{ not json";
  EXPECT_EQ(build_without_database(), kNotConfigured);

  // Blanks count as configured, as stored.
  write_config("  ");
  // The two blanks come back untrimmed, so only a truly empty path counts as not configured.
  EXPECT_EQ(settings::get_ffmpeg_path(), "  ");
  EXPECT_TRUE(app_.events().empty());
}

}  // namespace
}  // namespace nubo
