// Database backup: the copy and its events, the commands around it, the timed
// scheduler and its interval setting, and restoring from the copy.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <future>
#include <thread>

#include "commands/backup/backup_copy.hpp"
#include "commands/backup/backup_scheduler.hpp"
#include "core/paths.hpp"
#include "database/migrations.hpp"
#include "database/open_database.hpp"
#include "database/schema.hpp"
#include "support/command_caller.hpp"

namespace nubo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::folder_entries;
using testing::read_file;

// Projects with long notes, so that a copy takes many 100-page steps.
void add_projects(db::Connection& conn, int count, const std::string& tag) {
  // One commit covers all the rows; otherwise each insert would be a transaction of its own, up to
  // 20000 of them. It also means that another connection sees either none of a call's rows or all
  // of them.
  db::Transaction transaction(conn);
  db::Statement insert = conn.prepare(
      "INSERT INTO projects (id, name, type, folder_path, notes, created_date, modified_date) "
      "VALUES (?1, ?2, 'single', ?3, ?4, '2024-01-01T00:00:00+00:00', '2024-01-01T00:00:00+00:00')");
  for (int i = 0; i < count; ++i) {
    const std::string id = tag + "-" + std::to_string(i);
    // With 2000 bytes of notes, about two rows fit on a 4096-byte page, so 600 rows come to about
    // 300 pages.
    insert.bind_all(id, "Project " + id, "/library/projects/" + id, std::string(2000, static_cast<char>('a' + i % 26)));
    insert.run();
    // SQLite refuses new bindings on a statement that has been stepped and not reset.
    insert.reset();
  }
  transaction.commit();
}

void set_setting(db::Connection& conn, const std::string& key, const std::string& value) {
  // Replaces the row if the key is already there, so tests can change a setting repeatedly. The
  // modified_date is just the text 'now', which library_rows does not read.
  conn.prepare("INSERT OR REPLACE INTO app_settings (key, value, modified_date) VALUES (?1, ?2, 'now')")
      .bind_all(key, value)
      .run();
}

// Every project and setting, in a fixed order, read through a connection of its own.
std::vector<std::string> library_rows(const fs::path& file) {
  // A separate connection sees only committed data, and the file is opened by path, so the result
  // shows what is on disk under that name and not what the slot's connection holds. Settings count
  // as rows too: 600 projects and one setting give 601.
  db::Connection conn = db::Connection::open_existing(file);
  std::vector<std::string> rows;
  db::Statement projects = conn.prepare("SELECT id, name, folder_path, notes FROM projects ORDER BY id");
  while (projects.step()) {
    rows.push_back(projects.text(0) + "|" + projects.text(1) + "|" + projects.text(2) + "|" +
                   projects.optional_text(3).value_or("-"));
  }
  db::Statement settings = conn.prepare("SELECT key, value FROM app_settings ORDER BY key");
  while (settings.step()) rows.push_back("setting " + settings.text(0) + "=" + settings.text(1));
  return rows;
}

std::vector<Json> status_events(const testing::RecordingApp& app) {
  std::vector<Json> statuses;
  // An event with any other name fails the test, so the returned list can be compared as the
  // complete record of what the app was sent.
  for (const auto& [name, payload] : app.events()) {
    EXPECT_EQ(name, "backup:status");
    statuses.push_back(payload);
  }
  return statuses;
}

// Waits until `count` events have arrived (or gives up after 20 s).
std::vector<Json> wait_for_statuses(const testing::RecordingApp& app, std::size_t count) {
  // Running out of time is not an error here: the events that did arrive are returned, and the
  // caller's comparison then fails showing them.
  const auto give_up = std::chrono::steady_clock::now() + 20s;
  while (app.events().size() < count && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(5ms);
  }
  return status_events(app);
}

class BackupTest : public ::testing::Test {
 protected:
  // Neither SQLite nor ofstream creates a missing parent folder, and some tests write the library
  // file directly without opening a database first.
  void SetUp() override { fs::create_directories(library_); }

  Reply call(const std::string& name, const Json& args = Json::object()) { return commands_.call(name, args); }

  // Opens the library into the shared slot, as init_database does.
  db::Connection& open_library() {
    // The lock ends on return, so callers use the reference without it. The reference must not be
    // used once a successful restore has put another connection in the slot; tests go through
    // with_database from then on.
    auto slot = state_.db->lock();
    *slot = db::open_database(database_);
    return (*slot)->conn;
  }

  // Has to agree with the path the commands work out from HOME: tests often write the backup here
  // through run_backup and then restore it by command.
  fs::path backup_file() const { return home_.path() / ".local/share/com.tombrefi.nubo/backups/nubo_backup.db"; }

  // The order of the members matters: the library paths are built from library_dir_, commands_
  // takes state_, and app_ refers into commands_. Destruction runs backwards, so state_ goes
  // before the folders that hold its files.
  testing::FakeHome home_;
  testing::TempDir library_dir_;
  fs::path library_ = library_dir_.path() / "Nubo";
  fs::path database_ = library_ / ".nubo.db";
  AppState state_;
  testing::CommandCaller commands_{state_};
  testing::RecordingApp& app_ = commands_.app;
};

// --- the copy ---

TEST_F(BackupTest, ACopyHoldsTheSameRowsAndAnnouncesItself) {
  db::Connection& conn = open_library();
  add_projects(conn, 600, "p");  // about 300 pages
  set_setting(conn, "backup_interval_minutes", "15");

  EXPECT_EQ(run_backup(*state_.db, backup_file(), app_), std::nullopt);
  EXPECT_EQ(status_events(app_), (std::vector<Json>{"running", "done"}));
  EXPECT_EQ(library_rows(backup_file()), library_rows(database_));
  EXPECT_EQ(library_rows(backup_file()).size(), 601u);
  // Only the backup itself is left in its folder.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(backup_file().parent_path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"nubo_backup.db"});
}

TEST_F(BackupTest, ANewCopyReplacesTheOldOneWhole) {
  db::Connection& conn = open_library();
  add_projects(conn, 400, "old");
  ASSERT_EQ(run_backup(*state_.db, backup_file(), app_), std::nullopt);
  // Leaves far fewer rows than the first backup holds, so pages or rows surviving from the old
  // copy would show up in the comparison. No setting is stored, which is why three rows are
  // expected in all.
  conn.execute("DELETE FROM projects");
  add_projects(conn, 3, "new");
  ASSERT_EQ(run_backup(*state_.db, backup_file(), app_), std::nullopt);
  EXPECT_EQ(library_rows(backup_file()), library_rows(database_));
  EXPECT_EQ(library_rows(backup_file()).size(), 3u);
}

TEST_F(BackupTest, AFailedCopyKeepsTheLastGoodBackup) {
  db::Connection& conn = open_library();
  add_projects(conn, 50, "good");
  ASSERT_EQ(run_backup(*state_.db, backup_file(), app_), std::nullopt);
  const std::string good_backup = read_file(backup_file());

  // A regular file used as a parent folder makes creating the folder fail with error 20, while a
  // folder at the destination itself gives error 21. The two cases fail at different steps, which
  // is why only the second message has a prefix.
  const fs::path file_in_the_way = library_ / "file";
  std::ofstream(file_in_the_way) << "x";
  const fs::path folder_in_the_way = library_ / "folder.db";
  fs::create_directories(folder_in_the_way);

  const struct {
    const char* description;
    fs::path destination;
    std::string expected;
  } cases[] = {
      {"a backup folder that cannot be made", file_in_the_way / "backups" / "nubo_backup.db",
       "Not a directory (os error 20)"},
      {"a backup path taken by a folder", folder_in_the_way, "Backup dest failed: Is a directory (os error 21)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    // A fresh recorder for each case: app_ already holds the events of the good backup.
    testing::RecordingApp app;
    const auto error = run_backup(*state_.db, c.destination, app);
    EXPECT_EQ(error, c.expected);
    EXPECT_EQ(status_events(app), (std::vector<Json>{"running", "error:" + c.expected}));
  }
  EXPECT_TRUE(fs::is_directory(folder_in_the_way));
  EXPECT_TRUE(read_file(backup_file()) == good_backup);
}

TEST_F(BackupTest, ADamagedBackupFileIsReplacedByTheNextCopy) {
  db::Connection& conn = open_library();
  add_projects(conn, 5, "p");
  fs::create_directories(backup_file().parent_path());
  // These bytes have no SQLite header, so a copy that opened the existing file as its destination
  // would fail on it. The old file must be replaced without being read as a database.
  std::ofstream(backup_file(), std::ios::binary) << std::string(4096, '\x17');
  EXPECT_EQ(run_backup(*state_.db, backup_file(), app_), std::nullopt);
  EXPECT_EQ(library_rows(backup_file()), library_rows(database_));
}

TEST_F(BackupTest, WritesDuringTheCopyUpdateItInsteadOfRestartingIt) {
  open_library();
  add_projects((*state_.db->lock())->conn, 20000, "big");  // about 40 MB, 100 steps or more

  // The page's work: a write through the shared connection every 200 ms.
  std::atomic<bool> copied{false}, gave_up{false};
  std::atomic<int> committed{0};
  std::thread writer([&] {
    const auto give_up = std::chrono::steady_clock::now() + 20s;
    while (!copied) {
      // A copy that started again after each write would finish only when the writes stop. The
      // limit ends the writer in that case, so the test reports the fault through gave_up instead
      // of hanging.
      if (std::chrono::steady_clock::now() > give_up) {
        gave_up = true;
        return;
      }
      // Each round commits one row under its own number: w0-0, w1-0, w2-0 and so on. The counter
      // goes up only after the commit, so it does not run ahead of what the database holds.
      with_database(state_, [&](db::DatabaseHandle& db) { add_projects(db.conn, 1, "w" + std::to_string(committed.load())); });
      ++committed;
      std::this_thread::sleep_for(200ms);
    }
  });
  const auto error = run_backup(*state_.db, backup_file(), app_);
  // Read before the writer is told to stop, because writes made after run_backup returned cannot
  // be in the copy and must not be expected there.
  const int committed_by_the_end = committed.load();
  copied = true;
  writer.join();

  // The first ASSERT comes after the join: leaving the test early with a joinable std::thread
  // would end the whole process.
  ASSERT_EQ(error, std::nullopt);
  EXPECT_FALSE(gave_up) << "the copy did not finish under steady writes";
  // Without at least two commits during the copy, the checks below would say nothing about writes
  // that overlap with it.
  EXPECT_GE(committed_by_the_end, 2);
  // The writes in the copy are the first k in order; only one made after its
  // last step, just before it returned, may be missing.
  db::Connection backup = db::Connection::open_existing(backup_file());
  // Ordering by rowid gives the order of insertion. Ordering by id would put w10-0 before w2-0,
  // since ids compare as text.
  db::Statement written = backup.prepare("SELECT id FROM projects WHERE id LIKE 'w%' ORDER BY rowid");
  int k = 0;
  while (written.step()) {
    EXPECT_EQ(written.text(0), "w" + std::to_string(k) + "-0");
    ++k;
  }
  // If five writes were counted, the copy may hold four (w0 to w3) or more, but not three. It can
  // also hold one more than counted, when a commit was copied before the counter went up.
  EXPECT_GE(k, committed_by_the_end - 1);
  db::Statement big = backup.prepare("SELECT COUNT(*) FROM projects WHERE id LIKE 'big-%'");
  ASSERT_TRUE(big.step());
  EXPECT_EQ(big.int64(0), 20000);
}

// --- the commands ---

TEST_F(BackupTest, TriggerRepliesAtOnceThenReportsRunningAndDone) {
  db::Connection& conn = open_library();
  add_projects(conn, 400, "p");
  set_setting(conn, "color_schemes", "[]");

  // The reply arrives before the copy is finished, so the events have to be waited for and cannot
  // be read straight after the call.
  const Reply reply = call("trigger_backup");
  EXPECT_TRUE(reply.ok);
  EXPECT_EQ(reply.body, "null");
  EXPECT_EQ(wait_for_statuses(app_, 2), (std::vector<Json>{"running", "done"}));
  EXPECT_EQ(library_rows(backup_file()), library_rows(database_));
  // The shared connection stayed usable throughout.
  add_projects(conn, 1, "after");
}

TEST_F(BackupTest, ABackupAskedForJustBeforeTheEndIsFinishedBeforeTheEnd) {
  db::Connection& conn = open_library();
  add_projects(conn, 2000, "p");  // many 100-page steps, each followed by a pause
  ASSERT_EQ(call("trigger_backup").body, "null");
  // What the end of the process waits for, asked at once after the reply.
  ASSERT_TRUE(state_.unfinished_work.wait_for_all(kLongestWaitAtExit));
  // Read without polling: once wait_for_all has returned true, both events must already have been
  // sent and the backup must be in place.
  EXPECT_EQ(status_events(app_), (std::vector<Json>{"running", "done"}));
  EXPECT_EQ(library_rows(backup_file()), library_rows(database_));
}

TEST_F(BackupTest, TriggerWithTheLibraryFileGoneStillSavesWhatTheOpenLibraryHolds) {
  db::Connection& conn = open_library();
  add_projects(conn, 20, "p");
  // Taken while the path still exists, since library_rows opens by path. Linux keeps the data of a
  // deleted file as long as a descriptor is open, so the slot's connection can still read it
  // afterwards.
  const std::vector<std::string> rows = library_rows(database_);
  // The copy reads the open connection, never the path: nothing empty is
  // created in the library's place, and the rows the page still shows are saved.
  fs::remove(database_);
  ASSERT_EQ(call("trigger_backup").body, "null");
  EXPECT_EQ(wait_for_statuses(app_, 2), (std::vector<Json>{"running", "done"}));
  EXPECT_FALSE(fs::exists(database_));
  EXPECT_EQ(library_rows(backup_file()), rows);
}

TEST_F(BackupTest, TriggerWithoutADatabaseStartsNothing) {
  const Reply reply = call("trigger_backup");
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.body, "Database not initialized");
  EXPECT_TRUE(app_.events().empty());
  // The refusal comes before any work on disk, so not even the backups folder is made.
  EXPECT_FALSE(fs::exists(backup_file().parent_path()));
}

TEST_F(BackupTest, InfoBeforeTheFirstBackup) {
  const Reply reply = call("get_backup_info");
  ASSERT_TRUE(reply.ok) << reply.body;
  // Compared as text, which fixes the order of the keys and the null as well as the values. The
  // check after it shows that merely asking creates no folder.
  EXPECT_EQ(reply.body,
            R"({"backup_path":)" + Json(backup_file().string()).dump() + R"(,"exists":false,"modified":null})");
  EXPECT_FALSE(fs::exists(backup_file().parent_path()));
}

TEST_F(BackupTest, InfoGivesTheLastWriteInLocalTime) {
  fs::create_directories(backup_file().parent_path());
  std::ofstream(backup_file()) << "x";
  // In a POSIX TZ value a minus sign means east of UTC, so IST-5:30 adds five and a half hours to
  // 13:05:09 and gives 18:35:09. In the summer case, 12:00 UTC becomes 08:00, four hours behind
  // and not the five named in the zone.
  const struct {
    const char* zone;
    std::time_t when;
    const char* expected;
  } cases[] = {
      {"UTC0", 1709211909, "2024-02-29 13:05:09"},
      {"IST-5:30", 1709211909, "2024-02-29 18:35:09"},
      {"EST5EDT,M3.2.0,M11.1.0", 1719835200, "2024-07-01 08:00:00"},  // summer time
      {"UTC0", 946684799, "1999-12-31 23:59:59"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    // The second entry is the modification time, set just short of the next second. Fractions must
    // be cut off: rounding the last case would give 2000-01-01 00:00:00 instead of 1999-12-31
    // 23:59:59.
    const timespec times[2] = {{c.when, 0}, {c.when, 999999999}};
    ASSERT_EQ(utimensat(AT_FDCWD, backup_file().c_str(), times, 0), 0);
    const testing::ScopedEnv zone("TZ", c.zone);
    // localtime_r need not look at TZ again by itself, so the C library is told about each change.
    tzset();
    const Reply reply = call("get_backup_info");
    ASSERT_TRUE(reply.ok) << reply.body;
    const Json info = Json::parse(reply.body);
    EXPECT_EQ(info["exists"], true);
    EXPECT_EQ(info["modified"], c.expected);
  }
  // The last ScopedEnv is gone by now. Without this call the C library could keep the last case's
  // zone for later tests in the same process.
  tzset();
}

TEST_F(BackupTest, CommandsWithoutAHomeHaveNoBackupPath) {
  const testing::ScopedEnv no_home("HOME", std::nullopt);
  // With the library open, the missing home is the only thing left that can make trigger_backup
  // fail.
  open_library();
  for (const char* name : {"get_backup_info", "trigger_backup", "restore_from_backup"}) {
    const Reply reply = call(name);
    EXPECT_FALSE(reply.ok) << name;
    EXPECT_EQ(reply.body, "Cannot get app data dir: unknown path") << name;
  }
}

// --- restoring ---

// The project ids that the slot's own connection sees.
std::vector<std::string> ids_in_slot(AppState& state) {
  // Reads through the same connection the commands use, where library_rows opens the file by path.
  // Checking both shows whether the slot and the file on disk still belong together after a
  // restore.
  return with_database(state, [](db::DatabaseHandle& handle) {
    std::vector<std::string> ids;
    db::Statement query = handle.conn.prepare("SELECT id FROM projects ORDER BY id");
    while (query.step()) ids.push_back(query.text(0));
    return ids;
  });
}

std::vector<std::string> ids(std::initializer_list<const char*> tags, int count) {
  std::vector<std::string> all;
  for (const char* tag : tags) {
    for (int i = 0; i < count; ++i) all.push_back(std::string(tag) + "-" + std::to_string(i));
  }
  // Sorted as text to match SQLite's ORDER BY id: kept-1, kept-10 and kept-11 all come before
  // kept-2.
  std::sort(all.begin(), all.end());
  return all;
}

TEST_F(BackupTest, RestoreBringsBackWhatWasBackedUp) {
  db::Connection& conn = open_library();
  add_projects(conn, 30, "kept");
  set_setting(conn, "color_schemes", "[\"backed up\"]");
  ASSERT_EQ(run_backup(*state_.db, backup_file(), app_), std::nullopt);
  const std::vector<std::string> backed_up = library_rows(backup_file());
  const std::string backup_bytes = read_file(backup_file());
  // The library now differs from the backup in every way that matters here: rows are missing, rows
  // are added and a setting has changed. A restore that merged instead of replacing would fail the
  // comparison.
  conn.execute("DELETE FROM projects");
  add_projects(conn, 2, "later");
  set_setting(conn, "color_schemes", "[\"changed\"]");

  const Reply reply = call("restore_from_backup");
  ASSERT_TRUE(reply.ok) << reply.body;
  EXPECT_EQ(reply.body, Json(database_.string()).dump());
  EXPECT_EQ(library_rows(database_), backed_up);
  // The slot holds a new connection on the restored file, foreign keys on.
  EXPECT_EQ(ids_in_slot(state_), ids({"kept"}, 30));
  // SQLite keeps foreign_keys per connection, not in the file, and leaves it off by default, so a
  // connection opened after the restore has to set it again.
  with_database(state_, [](db::DatabaseHandle& handle) {
    db::Statement pragma = handle.conn.prepare("PRAGMA foreign_keys");
    ASSERT_TRUE(pragma.step());
    EXPECT_EQ(pragma.int64(0), 1);
  });
  // The backup stays as it was, and nothing is left beside the library file.
  EXPECT_TRUE(read_file(backup_file()) == backup_bytes);
  EXPECT_EQ(folder_entries(library_), std::vector<std::string>{".nubo.db"});
  // Later commands write to the restored file.
  with_database(state_, [](db::DatabaseHandle& handle) { add_projects(handle.conn, 1, "new"); });
  EXPECT_EQ(library_rows(database_).size(), backed_up.size() + 1);
}

TEST_F(BackupTest, LeftoversOfKilledCopiesGoBeforeTheNextBackupAndRestore) {
  db::Connection& conn = open_library();
  add_projects(conn, 3, "p");
  fs::create_directories(backup_file().parent_path());
  const fs::path backups = backup_file().parent_path();
  // A leftover is named with a dot, the target's name, another dot and six characters, and may
  // have a journal beside it. The unrelated notes.txt has to survive the clean-up.
  for (const char* name : {".nubo_backup.db.k1LLed", ".nubo_backup.db.k1LLed-journal", "notes.txt"}) {
    std::ofstream(backups / name) << "left over";
  }
  ASSERT_EQ(run_backup(*state_.db, backup_file(), app_), std::nullopt);
  EXPECT_EQ(folder_entries(backups), (std::vector<std::string>{"notes.txt", "nubo_backup.db"}));

  // The library file's own name starts with a dot, so its copies start with two.
  for (const char* name : {"..nubo.db.k1LLed", "..nubo.db.k1LLed-wal", ".nubo.db.k1LLed"}) {
    std::ofstream(library_ / name) << "left over";
  }
  ASSERT_TRUE(call("restore_from_backup").ok);
  // The name with a single leading dot stays: by the naming pattern it would be a copy of a file
  // called nubo.db, not of .nubo.db.
  EXPECT_EQ(folder_entries(library_), (std::vector<std::string>{".nubo.db", ".nubo.db.k1LLed"}));
}

TEST_F(BackupTest, RestoreMigratesABackupFromAnEarlierVersion) {
  {
    fs::create_directories(backup_file().parent_path());
    db::Connection old = db::Connection::open(backup_file());
    // Only the first three schema steps are run, so the file is a valid database of an older
    // version. The block closes this connection before the restore reads the file.
    db::run_migrations(old, db::schema_steps().first(3));
    add_projects(old, 4, "old");
  }
  open_library();
  const Reply reply = call("restore_from_backup");
  ASSERT_TRUE(reply.ok) << reply.body;
  EXPECT_EQ(ids_in_slot(state_), ids({"old"}, 4));
  // Copying the file alone would leave the older version here; reaching 8 shows that the restore
  // ran the remaining steps.
  with_database(state_, [](db::DatabaseHandle& handle) { EXPECT_EQ(db::schema_version(handle.conn), 8); });
}

TEST_F(BackupTest, AFailedRestoreLeavesTheOpenDatabaseWorking) {
  db::Connection& conn = open_library();
  add_projects(conn, 300, "backed");
  ASSERT_EQ(run_backup(*state_.db, backup_file(), app_), std::nullopt);
  const std::string good_backup = read_file(backup_file());
  // Three live rows against 300 in the backup let every check below tell at once which of the two
  // files it is looking at.
  with_database(state_, [](db::DatabaseHandle& handle) {
    handle.conn.execute("DELETE FROM projects");
    add_projects(handle.conn, 3, "live");
  });

  // Each case breaks one thing in arrange and repairs it in undo. The first fails while bytes are
  // being copied; the second copies without trouble and fails when the result is opened as a
  // database. In both, the library file must still be the old one.
  const struct {
    const char* description;
    std::function<void()> arrange;
    std::function<void()> undo;
    std::string expected;
  } cases[] = {
      {"the disk fills halfway through the copy",
       [] {
         // Going over the file size limit normally kills the process with SIGXFSZ. With the signal
         // ignored, the write fails with error 27 instead, which the restore can report.
         std::signal(SIGXFSZ, SIG_IGN);
         rlimit small{};
         getrlimit(RLIMIT_FSIZE, &small);
         // The backup's 300 rows of 2000 bytes come to about 600 KB, so a limit of 256 KB stops
         // the copy partway through.
         small.rlim_cur = 256 * 1024;
         setrlimit(RLIMIT_FSIZE, &small);
       },
       [] {
         rlimit limit{};
         getrlimit(RLIMIT_FSIZE, &limit);
         limit.rlim_cur = limit.rlim_max;
         setrlimit(RLIMIT_FSIZE, &limit);
       },
       "Failed to restore: File too large (os error 27)"},
      {"the backup is not a database",
       [&] { std::ofstream(backup_file(), std::ios::binary) << std::string(8192, '\x42'); },
       [&] { std::ofstream(backup_file(), std::ios::binary) << good_backup; },
       "Failed to open restored DB: Migration failed: SqliteFailure { action: \"read user_version\", code: 26, "
       "message: \"file is not a database\" }"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    c.arrange();
    const Reply reply = call("restore_from_backup");
    // Undone before any check, because the size limit holds for the whole process and would also
    // apply to the writes below.
    c.undo();
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.body, c.expected);
    // The old connection is still in the slot, reading and writing the old file.
    EXPECT_EQ(ids_in_slot(state_), ids({"live"}, 3));
    with_database(state_, [](db::DatabaseHandle& handle) {
      // SQLite counts matched rows, not altered values, so changes() is 1 in the second case too,
      // where the name already has this text.
      handle.conn.execute("UPDATE projects SET name = 'still writable' WHERE id = 'live-0'");
      EXPECT_EQ(handle.conn.changes(), 1);
    });
    EXPECT_EQ(library_rows(database_).size(), 3u);
    EXPECT_EQ(folder_entries(library_), std::vector<std::string>{".nubo.db"});
  }
}

TEST_F(BackupTest, RestoreDoesNotReplaceAFileAnotherConnectionIsWriting) {
  db::Connection& conn = open_library();
  add_projects(conn, 5, "backed");
  ASSERT_EQ(run_backup(*state_.db, backup_file(), app_), std::nullopt);
  db::Connection writer = db::Connection::open_existing(database_);
  // Takes the write lock at once and keeps it. If the restore put a new file at the path now, this
  // connection would later commit into the old, unlinked one and its change would be lost.
  writer.execute("BEGIN IMMEDIATE");
  writer.execute("DELETE FROM projects WHERE id = 'backed-0'");

  const Reply reply = call("restore_from_backup");  // waits 5 s for the writer
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.body, "Failed to restore: database is locked");
  writer.execute("COMMIT");
  // The writer's change reached the file that is still the library.
  EXPECT_EQ(library_rows(database_).size(), 4u);
  EXPECT_EQ(ids_in_slot(state_).size(), 4u);
}

TEST_F(BackupTest, RestoreWithoutABackupChangesNothing) {
  // Neither a database nor a configuration is there at this point, so the answer also shows that
  // the backup is looked for before the configuration is needed.
  EXPECT_EQ(call("restore_from_backup").body, "No backup found");
  EXPECT_FALSE(state_.db->lock()->has_value());
  db::Connection& conn = open_library();
  add_projects(conn, 2, "live");
  const Reply reply = call("restore_from_backup");
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.body, "No backup found");
  EXPECT_EQ(ids_in_slot(state_), ids({"live"}, 2));
}

TEST_F(BackupTest, RestoreWithNoDatabaseOpenReplacesTheLibraryFileOfTheConfiguration) {
  {
    // The backup is made from a slot of its own, so the slot in state_ stays empty and the command
    // has to find the library by way of the configuration.
    DatabaseSlot elsewhere;
    elsewhere.lock()->emplace(db::open_database(library_dir_.path() / "elsewhere.db"));
    add_projects((*elsewhere.lock())->conn, 3, "saved");
    ASSERT_EQ(run_backup(elsewhere, backup_file(), app_), std::nullopt);
  }
  // The library file is damaged: the reason the page offers a restore.
  std::ofstream(database_, std::ios::binary) << std::string(4096, '\x13');
  // ofstream does not create folders; this one exists at the latest since run_backup made the
  // backups folder inside it. The temporary stream is closed at the end of the statement, so the
  // text is on file before the command reads it.
  std::ofstream(home_.path() / ".local/share/com.tombrefi.nubo/config.json")
      << Json{{"library_path", library_.string()}, {"database_path", database_.string()},
              {"ffmpeg_path", nullptr}, {"setup_complete", true}}.dump(2);

  const Reply reply = call("restore_from_backup");
  ASSERT_TRUE(reply.ok) << reply.body;
  EXPECT_EQ(reply.body, Json(library_.string() + "/.nubo.db").dump());
  EXPECT_EQ(ids_in_slot(state_), ids({"saved"}, 3));
  // Asks through an ordinary command to show that the restore also left the database open for the
  // page, not just the file in place.
  const Reply projects = call("get_projects");
  ASSERT_TRUE(projects.ok) << projects.body;
  EXPECT_EQ(Json::parse(projects.body).size(), 3u);
}

TEST_F(BackupTest, RestoreWithNoDatabaseOpenNeedsTheConfiguration) {
  open_library();
  ASSERT_EQ(run_backup(*state_.db, backup_file(), app_), std::nullopt);
  // Empties the slot while a good backup exists, so the absent configuration is the only obstacle.
  // With a database open, the restore succeeds without that file, as the earlier tests show.
  state_.db->lock()->reset();
  const Reply reply = call("restore_from_backup");
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.body, "Failed to read config file");
  EXPECT_FALSE(state_.db->lock()->has_value());
}

// --- the interval setting ---

TEST(BackupInterval, ReadsOnlyPlainWholeNumbers) {
  // Accepted are ASCII digits with at most one plus in front, as long as the number fits 64
  // unsigned bits; the largest such number passes and the next one falls back to 30. Zero is a
  // value of its own and does not fall back, since it turns timed backups off.
  const struct {
    std::optional<std::string> text;
    std::uint64_t minutes;
  } cases[] = {
      {"15", 15},
      {"+15", 15},
      {"007", 7},
      {"0", 0},
      {"00", 0},
      {"+0", 0},
      {"1440", 1440},
      {"18446744073709551615", 18446744073709551615ull},
      {"18446744073709551616", 30},
      {"99999999999999999999999", 30},
      {std::nullopt, 30},
      {"", 30},
      {" 15", 30},
      {"15 ", 30},
      {"-5", 30},
      {"-0", 30},
      {"1.5", 30},
      {"abc", 30},
      {"+", 30},
      {"++5", 30},
      {"1e3", 30},
      {"\xD9\xA5", 30},  // an Arabic-Indic five is a digit, but not an ASCII one
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_backup_interval(c.text), c.minutes) << (c.text ? "'" + *c.text + "'" : "no setting");
  }
}

TEST(BackupInterval, IsReadFromTheOpenDatabase) {
  testing::TempDir dir;
  DatabaseSlot slot;
  EXPECT_EQ(read_backup_interval(slot), 30u) << "no database open";
  *slot.lock() = db::open_database(dir.path() / "library.db");
  // The temporary lock ends with this statement. Holding it any longer would block
  // read_backup_interval, which needs the same slot.
  db::Connection& conn = (*slot.lock())->conn;
  EXPECT_EQ(read_backup_interval(slot), 30u) << "no setting stored";
  set_setting(conn, "backup_interval_minutes", "45");
  EXPECT_EQ(read_backup_interval(slot), 45u);
  set_setting(conn, "backup_interval_minutes", "0");
  EXPECT_EQ(read_backup_interval(slot), 0u);
  // The blob's two bytes spell "45" in ASCII, so a reader that ignored the column's type would
  // return 45 instead of the default.
  conn.execute("UPDATE app_settings SET value = x'3435' WHERE key = 'backup_interval_minutes'");
  EXPECT_EQ(read_backup_interval(slot), 30u) << "a value that is not text";
  conn.execute("DROP TABLE app_settings");
  EXPECT_EQ(read_backup_interval(slot), 30u) << "a failing query";
}

// --- the scheduler ---

// Hands each of the scheduler's waits to the test, which ends it when ready.
class SteppedSleep {
 public:
  // Thrown out of a wait to unwind run_backup_scheduler, which is how the tests get their
  // scheduler thread to end.
  struct Stop {};

  void operator()(std::chrono::seconds duration) {
    std::unique_lock lock(mutex_);
    requested_.push_back(duration);
    changed_.notify_all();
    // Wait number n ends once end_wait has been called n times: the third needs three releases.
    // Because releases are counted, one given before the wait has begun is not lost.
    changed_.wait(lock, [&] { return stopping_ || released_ >= requested_.size(); });
    if (stopping_) throw Stop{};
  }

  // Waits until the scheduler has begun wait number `n` (from 1) and gives its length.
  std::chrono::seconds wait_number(std::size_t n) {
    std::unique_lock lock(mutex_);
    const bool began = changed_.wait_for(lock, 20s, [&] { return requested_.size() >= n; });
    if (!began) throw std::runtime_error("the scheduler never began wait " + std::to_string(n));
    return requested_[n - 1];
  }

  void end_wait() {
    std::lock_guard lock(mutex_);
    ++released_;
    changed_.notify_all();
  }

  void stop() {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::chrono::seconds> requested_;
  std::size_t released_ = 0;
  bool stopping_ = false;
};

TEST(BackupScheduler, FollowsTheSettingAndTheOpenDatabase) {
  testing::TempDir dir;
  const fs::path library = dir.path() / "library.db";
  const fs::path backups = dir.path() / "app data" / "backups";
  const fs::path backup = backups / "nubo_backup.db";
  auto slot = std::make_shared<DatabaseSlot>();
  testing::RecordingApp app;
  SteppedSleep sleep;
  std::thread scheduler([&] {
    try {
      // The mutex makes SteppedSleep impossible to copy; std::ref lets the scheduler wait on the
      // same object that the test controls.
      run_backup_scheduler(slot, backups, app, std::ref(sleep));
    } catch (const SteppedSleep::Stop&) {
    }
  });
  const auto statuses = [&] { return status_events(app); };

  // Nothing open at start: a 30-minute wait.
  EXPECT_EQ(sleep.wait_number(1), 30min);
  // The page opens the library during that wait; the wait still ends with a backup.
  *slot->lock() = db::open_database(library);
  {
    // Held only inside this block, since the backup that follows end_wait needs the slot as well.
    auto open = slot->lock();
    add_projects((*open)->conn, 10, "p");
    set_setting((*open)->conn, "backup_interval_minutes", "+2");
  }
  sleep.end_wait();
  // The interval is read at the start of a cycle: the first wait kept its 30 minutes although "+2"
  // was stored during it, and only the second wait uses the new value.
  EXPECT_EQ(sleep.wait_number(2), 2min);
  EXPECT_EQ(statuses(), (std::vector<Json>{"running", "done"}));
  EXPECT_EQ(library_rows(backup), library_rows(library));

  // Turned off during a wait: that wait still ends with a backup, then none.
  set_setting((*slot->lock())->conn, "backup_interval_minutes", "0");
  // The extra row makes the comparison below prove that a new copy was taken, as the previous
  // backup does not hold it.
  add_projects((*slot->lock())->conn, 1, "late");
  sleep.end_wait();
  // While backups are off, the scheduler looks at the setting again after each minute. Ending such
  // a wait makes no backup, so the event count stays at four: two events for each of the two
  // backups so far.
  EXPECT_EQ(sleep.wait_number(3), 60s);
  EXPECT_EQ(statuses().size(), 4u);
  EXPECT_EQ(library_rows(backup), library_rows(library));
  sleep.end_wait();
  EXPECT_EQ(sleep.wait_number(4), 60s);
  EXPECT_EQ(statuses().size(), 4u) << "no backup while timed backups are off";

  // A setting that is not a number counts as 30; a failed copy is reported and retried.
  set_setting((*slot->lock())->conn, "backup_interval_minutes", "ten");
  sleep.end_wait();
  EXPECT_EQ(sleep.wait_number(5), 30min);
  // Moves the folder aside and puts a file in its place, so the next copy fails while making its
  // folder. The wait after it is the usual 30 minutes, so a failure neither stops the scheduler
  // nor shortens the cycle.
  fs::rename(backups, dir.path() / "moved");
  std::ofstream(backups) << "in the way";
  sleep.end_wait();
  EXPECT_EQ(sleep.wait_number(6), 30min);
  EXPECT_EQ(statuses().back(), "error:Not a directory (os error 20)");
  // Puts the folder back, so that the missing events in the next cycle can come only from the
  // closed database.
  fs::remove(backups);
  fs::rename(dir.path() / "moved", backups);

  // A database closed when the wait ends: no backup, no event, a new cycle.
  const std::size_t before = statuses().size();
  slot->lock()->reset();
  sleep.end_wait();
  EXPECT_EQ(sleep.wait_number(7), 30min);
  EXPECT_EQ(statuses().size(), before);

  // The scheduler is inside wait 7 here; without the stop it would stay there and the join would
  // not return.
  sleep.stop();
  scheduler.join();
}

TEST(BackupScheduler, AnIntervalTooLongToCountWaitsForEver) {
  testing::TempDir dir;
  auto slot = std::make_shared<DatabaseSlot>();
  *slot->lock() = db::open_database(dir.path() / "library.db");
  // This many minutes does not fit in seconds. A product that wrapped around in 64 bits would come
  // out as -60 when read as signed, and the wait would end at once, so the length has to be capped
  // at the maximum.
  set_setting((*slot->lock())->conn, "backup_interval_minutes", "18446744073709551615");
  testing::RecordingApp app;
  SteppedSleep sleep;
  std::thread scheduler([&] {
    try {
      run_backup_scheduler(slot, dir.path() / "backups", app, std::ref(sleep));
    } catch (const SteppedSleep::Stop&) {
    }
  });
  EXPECT_EQ(sleep.wait_number(1), std::chrono::seconds::max());
  sleep.stop();
  scheduler.join();
  // The only wait was broken off and not ended, so no backup may have started.
  EXPECT_TRUE(app.events().empty());
}

}  // namespace
}  // namespace nubo
