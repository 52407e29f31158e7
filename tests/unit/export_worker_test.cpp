// The export worker: output folders and names, the order of its events with a
// skipped and a failing track, and the final job row on its own connection.

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <thread>

#include "commands/export/export_worker.hpp"
#include "support/export_media.hpp"
#include "support/library.hpp"

namespace nubo {
namespace {

namespace fs = std::filesystem;
using namespace exporting;

// Records events and, at the job's last event, what the job row says by then.
class CheckingApp : public testing::RecordingApp {
 public:
  explicit CheckingApp(fs::path db_path) : db_path_(std::move(db_path)) {}
  // The row is read inside the event, before the event is recorded, and over a separate
  // connection. It therefore shows what another reader would see at that moment: an update not yet
  // committed would still read as "running".
  void emit(const std::string& event, const Json& payload) override {
    // Updates with status "running" are the ones sent after a track; any other status marks the
    // end of the job.
    if (event == "job_updated" && payload["status"] != "running") {
      db::Connection conn = db::Connection::open_existing(db_path_);
      auto select = conn.prepare("SELECT status FROM jobs WHERE id = ?1");
      select.bind(1, payload["job_id"].get<std::string>());
      row_status_at_last_event = select.step() ? select.text(0) : "<none>";
    }
    RecordingApp::emit(event, payload);
  }
  std::string row_status_at_last_event;

 private:
  fs::path db_path_;
};

// One line per event: "progress <track>/<format> <status>" or "job <status> <done>/<total> <errors>".
std::vector<std::string> event_lines(const testing::RecordingApp& app) {
  // Whatever is not export_progress is read as a job update. The last number is the count of
  // errors so far, so "job running 2/3 2" means two of three tracks done with two errors.
  std::vector<std::string> lines;
  for (const auto& [event, payload] : app.events()) {
    if (event == "export_progress") {
      lines.push_back("progress " + std::to_string(payload["track_index"].get<int>()) + "/" +
                      std::to_string(payload["format_index"].get<int>()) + " " + payload["status"].get<std::string>());
    } else {
      lines.push_back("job " + payload["status"].get<std::string>() + " " +
                      std::to_string(payload["tracks_done"].get<int>()) + "/" +
                      std::to_string(payload["tracks_total"].get<int>()) + " " +
                      std::to_string(payload["errors"].size()));
    }
  }
  return lines;
}

// Without a number the track is named by its position in the job; without a master it is skipped.
ExportTrack track_of(const std::string& title, std::optional<std::int32_t> number, std::optional<std::string> master) {
  ExportTrack track;
  track.id = "id-" + title;
  track.title = title;
  track.track_number = number;
  track.master_file_path = std::move(master);
  track.artist = "Ann";
  return track;
}

class ExportWorkerTest : public ::testing::Test {
 protected:
  // The media files are made once and shared by the tests of this suite, while the library and the
  // app are new for each test.
  static void SetUpTestSuite() { media_ = new testing::ExportMedia(); }
  static void TearDownTestSuite() {
    delete media_;
    media_ = nullptr;
  }

  // The job row has to exist first, because the worker updates it and does not insert one. The
  // tests read jobs without a WHERE clause, which works as long as this is called once per test.
  ExportJob job_with(std::vector<ReleaseFormatInput> formats, std::vector<ExportTrack> tracks) {
    library_.exec("INSERT INTO jobs (id, job_type, label, status, started_date) "
                  "VALUES ('job1', 'export', 'Export: Live Set', 'running', '2024-01-01T00:00:00+00:00')");
    ExportJob job;
    job.job_id = "job1";
    job.release_id = "r1";
    job.release_name = "Live Set";
    job.version_label = "Deluxe";
    job.folder_path = project_folder().string();
    job.cover_path = media_->cover.string();
    job.formats = std::move(formats);
    job.tracks = std::move(tracks);
    job.ffmpeg_path = "ffmpeg";
    job.db_path = library_.db_path();
    return job;
  }

  fs::path project_folder() const { return library_.root() / "projects" / "live-set"; }
  // The worker makes this folder itself. Nothing here creates it, so a test can check whether it
  // appeared.
  fs::path release_folder() const { return project_folder() / "exports" / "Live Set - Deluxe"; }

  static testing::ExportMedia* media_;
  // Must stay above app_, whose initializer asks the library for its path.
  testing::Library library_;
  CheckingApp app_{library_.db_path()};
};

testing::ExportMedia* ExportWorkerTest::media_ = nullptr;

TEST_F(ExportWorkerTest, SkippedAndFailingTracksDoNotStopTheJob) {
  const std::string missing = (library_.root() / "missing.wav").string();
  // Three tracks in two formats cover the three outcomes: Intro is written, No Master is skipped
  // and Broken names a file that does not exist.
  run_export_job(app_, job_with({{"flac", {}, 16, {}, false, {}}, {"mp3", 128, {}, {}, false, {}}},
                                {track_of("Intro", 1, media_->tone.string()), track_of("No Master", 2, std::nullopt),
                                 track_of("Broken", std::nullopt, missing)}));

  // A skipped track sends one event per format but no job update, and does not count as done. A
  // failing track does count, which is why the job ends at 2/3: Intro and Broken.
  EXPECT_EQ(event_lines(app_), (std::vector<std::string>{
                                   "progress 0/0 running", "progress 0/0 done", "progress 0/1 running",
                                   "progress 0/1 done", "job running 1/3 0", "progress 1/0 skipped",
                                   "progress 1/1 skipped", "progress 2/0 running", "progress 2/0 error",
                                   "progress 2/1 running", "progress 2/1 error", "job running 2/3 2",
                                   "job error 2/3 2"}));
  const auto events = app_.events();
  // Index 5 is the first event of the skipped track, after four progress events and one job update
  // for Intro. The dump is compared as text, so the order of the fields is checked too.
  EXPECT_EQ(events[5].second.dump(),
            R"({"job_id":"job1","release_id":"r1","track_index":1,"track_total":3,"format_index":0,)"
            R"("format_total":2,"track_title":"No Master","format":"flac","status":"skipped",)"
            R"("message":"No master file","output_path":null})");
  EXPECT_TRUE(events[0].second["message"].is_null());
  EXPECT_TRUE(events[0].second["output_path"].is_null());

  const std::string flac = (release_folder() / "flac" / "01 - Intro.flac").string();
  const std::string mp3 = (release_folder() / "mp3" / "01 - Intro.mp3").string();
  EXPECT_EQ(events[1].second["output_path"], flac);
  EXPECT_TRUE(fs::exists(flac));
  EXPECT_TRUE(testing::Probe(mp3).has_attached_picture());
  // The failing track would have been numbered by its position.
  const std::string failure = events[8].second["message"];
  EXPECT_EQ(failure.rfind("ffmpeg failed: ", 0), 0u) << failure;
  EXPECT_FALSE(fs::exists(release_folder() / "flac" / "03 - Broken.flac"));

  // The row is final before the last event goes out.
  EXPECT_EQ(app_.row_status_at_last_event, "error");
  EXPECT_EQ(library_.scalar("SELECT status FROM jobs WHERE id = 'job1'"), "error");
  // Only files that were written are listed, in the order of the formats.
  EXPECT_EQ(library_.scalar("SELECT output_paths FROM jobs"), Json({flac, mp3}).dump());
  const Json errors = Json::parse(library_.scalar("SELECT errors FROM jobs"));
  ASSERT_EQ(errors.size(), 2u);
  // The stored error is the event's message with the track title and format put in front. The last
  // event carries the same list as the row.
  EXPECT_EQ(errors[0], "Broken [flac]: " + failure);
  EXPECT_EQ(errors, events.back().second["errors"]);
  const Json progress = Json::parse(library_.scalar("SELECT progress_json FROM jobs"));
  // Ten progress events are stored: four for Intro, two for No Master and four for Broken. Job
  // updates are left out, so the positions in both lists agree only for the first four entries,
  // before the first job update.
  ASSERT_EQ(progress.size(), 10u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(progress[i], events[i].second);
  EXPECT_NE(library_.scalar("SELECT completed_date FROM jobs"), "<null>");
}

TEST_F(ExportWorkerTest, EmptyReleasesFinishAtOnce) {
  // With no tracks there is no "running" update, just the final one, yet the format folders are
  // made. The folder takes the file extension, so aac goes to m4a.
  run_export_job(app_, job_with({{"wav", {}, {}, {}, false, {}}, {"aac", {}, {}, {}, false, {}}}, {}));
  EXPECT_EQ(event_lines(app_), (std::vector<std::string>{"job done 0/0 0"}));
  EXPECT_TRUE(fs::is_directory(release_folder() / "wav"));
  EXPECT_TRUE(fs::is_directory(release_folder() / "m4a"));
  // In SQL, joining with NULL gives NULL, so this one comparison also proves that none of the
  // columns was left unset.
  EXPECT_EQ(library_.scalar("SELECT status || ' ' || progress_json || output_paths || errors FROM jobs"), "done [][][]");
}

TEST_F(ExportWorkerTest, NoFormatsStillCountsEveryTrackWithAMaster) {
  run_export_job(app_, job_with({}, {track_of("A", 1, media_->tone.string()), track_of("B", 2, std::nullopt),
                                     track_of("C", 3, media_->tone.string())}));
  // A and C count as done though nothing is written for them, and B is passed over for want of a
  // master. That alone is no error, so the job ends as done at 2/3.
  EXPECT_EQ(event_lines(app_), (std::vector<std::string>{"job running 1/3 0", "job running 2/3 0", "job done 2/3 0"}));
  EXPECT_FALSE(fs::exists(project_folder()));
}

TEST_F(ExportWorkerTest, AFolderThatCannotBeMadeFailsOnlyItsFormat) {
  fs::create_directories(release_folder());
  // The stream is a temporary and closes at the end of the statement, leaving an ordinary file
  // under the name the flac folder needs.
  std::ofstream(release_folder() / "flac") << "a file where the folder goes";
  run_export_job(app_, job_with({{"flac", {}, {}, {}, false, {}}, {"ogg", {}, {}, {}, false, {}}},
                                {track_of("Intro", 1, media_->tone.string())}));
  // The format's error is the folder's, not what FFmpeg says about a missing folder.
  EXPECT_EQ(app_.events()[1].second["message"],
            "Failed to create dir " + (release_folder() / "flac").string() + ": Not a directory (os error 20)");
  // The failed format still gets its "running" event first, and the ogg step runs after it. The
  // track counts as done with one error, which is enough to end the job as "error".
  EXPECT_EQ(event_lines(app_), (std::vector<std::string>{"progress 0/0 running", "progress 0/0 error",
                                                         "progress 0/1 running", "progress 0/1 done",
                                                         "job running 1/1 1", "job error 1/1 1"}));
  // Ogg carries no picture; the cover is left out and the file is made.
  EXPECT_TRUE(fs::exists(release_folder() / "ogg" / "01 - Intro.ogg"));
}

TEST(ExportNames, ReleaseFolderAndTrackBaseNames) {
  // An empty label is dropped, but one of two spaces is not: it is cleaned to "_" and kept. The
  // name ".." must become "_" too, as it would otherwise point to the parent folder.
  const std::tuple<const char*, std::optional<std::string>, const char*> folders[] = {
      {"Live Set", "Deluxe", "Live Set - Deluxe"},
      {"Live Set", std::nullopt, "Live Set"},
      {"Live Set", "", "Live Set"},
      {"Live Set", "  ", "Live Set - _"},
      {"A/B: C?", "v1/2", "A_B_ C_ - v1_2"},
      {"..", std::nullopt, "_"},
      {"  ", std::nullopt, "_"},
  };
  for (const auto& [name, label, folder] : folders) EXPECT_EQ(release_folder_name(name, label), folder) << name;

  // A given number wins over the position, even when it is 0: at position 5 it gives 00, not 06.
  // Without a number the position plus one is used, so 2 gives 03. Two digits are the least width,
  // not a limit.
  const std::tuple<std::optional<std::int32_t>, std::size_t, const char*, const char*> bases[] = {
      {1, 0, "Intro", "01 - Intro"},     {std::nullopt, 2, "Intro", "03 - Intro"},
      {10, 0, "T", "10 - T"},            {123, 0, "T", "123 - T"},
      {-1, 0, "T", "-1 - T"},            {0, 5, " a:b ", "00 - a_b"},
  };
  for (const auto& [number, position, title, base] : bases) {
    EXPECT_EQ(track_base_name(track_of(title, number, std::nullopt), position), base) << base;
  }
}

// --- the final job update ---

JobOutcome done_outcome() { return JobOutcome{"done", "[]", "[]", "[]", "2024-01-01T00:01:00+00:00"}; }

// A tmpfs of `bytes` mounted on a fresh folder for the life of the object;
// mounting needs root, so `mounted()` may be false.
class SmallDisk {
 public:
  // A failed mount does not throw. The folder then is an ordinary one without a size limit, so a
  // test has to check mounted() before it relies on the disk being small.
  explicit SmallDisk(std::size_t bytes) {
    const std::string options = "size=" + std::to_string(bytes);
    mounted_ = ::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  // This body runs before dir_ is destroyed, so the mount is gone by the time the folder is
  // removed. MNT_DETACH lets the unmount go through even if a file on it is still open.
  ~SmallDisk() {
    if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
  }
  // A copy would unmount the same folder a second time.
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }
  const fs::path& path() const { return dir_.path(); }

  // Writes one file until the disk refuses more.
  void fill(const fs::path& file) const {
    std::ofstream out(file, std::ios::binary);
    const std::string block(4096, 'x');
    // Flushing after each block of 4096 bytes brings the disk's refusal to light at once; without
    // it the data could sit in the stream's buffer and the failure would show later.
    while (out.write(block.data(), static_cast<std::streamsize>(block.size())) && out.flush()) {
    }
  }

 private:
  testing::TempDir dir_;
  bool mounted_ = false;
};

// Empty subfolders do not show up in the result, but the folder itself must exist, or the iterator
// throws. The names are sorted because directory order is unspecified.
std::vector<std::string> files_below(const fs::path& folder) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(entry.path().lexically_relative(folder).string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(ExportOnAFullDisk, TheJobEndsNamingTheCauseAndLeavesNoBrokenFiles) {
  SmallDisk disk(1024 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
  // The master lives outside the small disk, so that only the exports and the library compete for
  // its space.
  testing::TempDir media;
  const fs::path master = media.path() / "long.wav";
  // Twenty seconds of 48 kHz stereo noise, which no lossless format shrinks below the disk's size.
  testing::make_media({"-v", "error", "-y", "-f", "lavfi", "-i", "anoisesrc=duration=20:sample_rate=48000:amplitude=0.5",
                       "-ac", "2", master.string()});
  const fs::path db_path = disk.path() / ".nubo.db";
  {
    // The block closes this handle before the worker opens its own connection to the same file.
    db::DatabaseHandle library = db::open_database(db_path);
    library.conn.execute("INSERT INTO jobs (id, job_type, label, status, started_date) "
                         "VALUES ('job1', 'export', 'Export: Big', 'running', '2024-01-01T00:00:00+00:00')");
  }
  ExportJob job;
  job.job_id = "job1";
  job.release_id = "r1";
  job.release_name = "Big";
  job.folder_path = (disk.path() / "projects" / "big").string();
  // At 24 bits the raw audio takes 20 × 48000 × 2 × 3 = 5,760,000 bytes per track, against
  // 1,048,576 bytes for the whole disk.
  job.formats = {{"wav", {}, 24, {}, false, {}}, {"flac", {}, 24, {}, false, {}}, {"aiff", {}, 24, {}, false, {}}};
  for (int number = 1; number <= 3; ++number) {
    job.tracks.push_back(track_of("Song " + std::to_string(number), number, master.string()));
  }
  job.ffmpeg_path = "ffmpeg";
  job.db_path = db_path;
  testing::RecordingApp app;
  // The job is not moved in, because its folder path is still needed for the last check.
  run_export_job(app, job);

  db::Connection conn = db::Connection::open_existing(db_path);
  auto row = conn.prepare("SELECT status, errors FROM jobs WHERE id = 'job1'");
  ASSERT_TRUE(row.step());
  EXPECT_EQ(row.text(0), "error");
  const Json errors = Json::parse(row.text(1));
  // Three tracks in three formats give nine steps, and each one must fail with its own error. The
  // library shares the full disk, so the final row can be written only if the failed exports have
  // given their space back.
  ASSERT_EQ(errors.size(), 9u) << errors.dump();
  for (const Json& error : errors) {
    EXPECT_NE(error.get<std::string>().find("No space left on device"), std::string::npos) << error;
  }
  // Nothing half-written or empty stays where finished exports belong.
  EXPECT_EQ(files_below(fs::path(job.folder_path) / "exports"), std::vector<std::string>{});
}

TEST(ExportOnAFullDisk, TheFinalRowWaitsForSpace) {
  SmallDisk disk(512 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
  const fs::path db_path = disk.path() / ".nubo.db";
  {
    db::DatabaseHandle library = db::open_database(db_path);
    library.conn.execute("INSERT INTO jobs (id, job_type, label, status, started_date) "
                         "VALUES ('job1', 'export', 'Export: X', 'running', '2024-01-01T00:00:00+00:00')");
  }
  const fs::path filler = disk.path() / "filler";
  disk.fill(filler);
  // A row far bigger than any free page the library may hold.
  JobOutcome outcome = done_outcome();
  // The text of 65,536 characters needs new pages in the database file, so the update cannot
  // succeed while the filler is there.
  outcome.progress_json = Json::array({std::string(64 * 1024, 'p')}).dump();
  // The space comes back after five seconds, while the call below is still trying. The default
  // retry plan therefore has to last longer than that.
  std::thread freer([&] {
    std::this_thread::sleep_for(std::chrono::seconds(5));
    fs::remove(filler);
  });
  // The result is kept and checked after the join. Leaving the test early with the thread still
  // joinable would end the whole program.
  const bool written = record_job_outcome(db_path, "job1", outcome);
  freer.join();
  EXPECT_TRUE(written);
  db::Connection conn = db::Connection::open_existing(db_path);
  auto row = conn.prepare("SELECT status FROM jobs WHERE id = 'job1'");
  ASSERT_TRUE(row.step());
  EXPECT_EQ(row.text(0), "done");
}

TEST(RecordJobOutcome, AMissingDatabaseIsNotCreatedAndIsReported) {
  testing::TempDir dir;
  const fs::path gone = dir.path() / "gone.db";
  ::testing::internal::CaptureStderr();
  // Opening a missing file with SQLite's usual flags would create an empty database. Here the call
  // must fail, and the exact comparison of stderr also shows that retrying does not repeat the
  // message.
  EXPECT_FALSE(record_job_outcome(gone, "job1", done_outcome(), RetryPlan{{std::chrono::milliseconds(1)}}));
  const std::string stderr_text = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(stderr_text, "Failed to record the end of export job job1: unable to open database file\n");
  EXPECT_FALSE(fs::exists(gone));
}

TEST(RecordJobOutcome, ADeletedRowIsNoError) {
  testing::Library library;
  // An update that matches no row still counts as recorded, and the count of 0 shows that no row
  // is added in its place.
  EXPECT_TRUE(record_job_outcome(library.db_path(), "nobody", done_outcome()));
  EXPECT_EQ(library.scalar("SELECT COUNT(*) FROM jobs"), "0");
}

TEST(RecordJobOutcome, ALockHeldPastTheBusyWaitIsOutlastedByARetry) {
  testing::Library library;
  library.exec("INSERT INTO jobs (id, job_type, label, status, started_date) "
               "VALUES ('job1', 'export', 'Export: X', 'running', '2024-01-01T00:00:00+00:00')");
  RetryPlan plan = default_retry_plan();
  // The lock is held for 400 ms against a busy wait of 200 ms, so the first attempt must fail and
  // a later one has to succeed.
  plan.busy_timeout = std::chrono::milliseconds(200);
  std::promise<void> locked;
  std::thread holder([&] {
    db::Connection other = db::Connection::open_existing(library.db_path());
    other.execute("BEGIN EXCLUSIVE");
    locked.set_value();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // longer than one busy wait
    other.execute("COMMIT");
  });
  // Waits until the other connection really holds the lock; otherwise the update could get in
  // first and the test would prove nothing.
  locked.get_future().wait();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(record_job_outcome(library.db_path(), "job1", done_outcome(), plan));
  // Taking longer than one busy wait shows that the call met the lock and did not simply succeed
  // at the first attempt.
  EXPECT_GT(std::chrono::steady_clock::now() - start, plan.busy_timeout);
  holder.join();
  EXPECT_EQ(library.scalar("SELECT status || ' ' || completed_date FROM jobs"), "done 2024-01-01T00:01:00+00:00");
}

}  // namespace
}  // namespace nubo
