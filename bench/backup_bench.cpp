// A manual backup (trigger_backup through the dispatcher, from the call to the
// "done" event) of a library of about 200 MB, beside the sqlite3 shell's
// ".backup" of the same file, in pairs of alternating order: wall time, and CPU
// time beside it, since the copy pauses 5 ms between steps by design. Every
// copy of both sides is checked: it passes "PRAGMA integrity_check" and each
// table has the library's number of rows.
// Run: bash bench/backup.sh [MB] [pairs]

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>

#include "contract/dispatcher.hpp"
#include "core/process.hpp"
#include "core/task_pool.hpp"
#include "database/open_database.hpp"
#include "startup/registration.hpp"
#include "pair_stats.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {


// Notes the moment the backup reports its end.
class WaitingApp : public nubo::AppHandle {
 public:
  // Any status but "running" counts as the end, an error text too, so a failed backup wakes the
  // waiter instead of hanging it; the caller then checks for "done". The clock is read here, not
  // in wait_for_end, so the time the waiting thread needs to wake stays out of the measurement.
  void emit(const std::string&, const nubo::Json& payload) override {
    std::lock_guard lock(mutex_);
    last_ = payload.get<std::string>();
    if (last_ != "running") {
      ended_at_ = Clock::now();
      ended_ = true;
      changed_.notify_all();
    }
  }
  [[noreturn]] void exit(int code) override { std::exit(code); }

  // Must come before each new trigger: with ended_ still set, wait_for_end would return at once
  // with the previous run's status and time.
  void reset() {
    std::lock_guard lock(mutex_);
    ended_ = false;
  }
  // Returns at once if the end was reported before the wait began, because the predicate looks at
  // ended_ and not at the notification itself.
  std::pair<std::string, Clock::time_point> wait_for_end() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return ended_; });
    return {last_, ended_at_};
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool ended_ = false;
  std::string last_;
  Clock::time_point ended_at_;
};

// Grows the library in batches of 1000 rows until the file reaches the target. The size is read
// only between batches, so the result overshoots by up to one batch, about 4 MB with 3800 bytes of
// notes a row. `file` must be the database `conn` has open, or the loop would never see it grow.
void fill_library(nubo::db::Connection& conn, std::uintmax_t target_bytes, const fs::path& file) {
  const std::string notes(3800, 'n');
  int next = 0;
  while (fs::file_size(file) < target_bytes) {
    nubo::db::Transaction transaction(conn);
    nubo::db::Statement insert = conn.prepare(
        "INSERT INTO projects (id, name, type, folder_path, notes, created_date, modified_date) "
        "VALUES (?1, ?2, 'lp', ?3, ?4, '2024-01-01T00:00:00+00:00', '2024-01-01T00:00:00+00:00')");
    for (int i = 0; i < 1000; ++i, ++next) {
      const std::string id = "project-" + std::to_string(next);
      insert.bind_all(id, "Album " + std::to_string(next), "/library/projects/" + id, notes);
      insert.run();
      // SQLite refuses new bindings on a statement that has been stepped and not reset.
      insert.reset();
    }
    transaction.commit();
  }
}

// Each table's name and row count, in name order.
std::vector<std::pair<std::string, std::int64_t>> row_counts(nubo::db::Connection& conn) {
  std::vector<std::pair<std::string, std::int64_t>> counts;
  // The name order makes two results comparable element by element with a plain !=.
  auto tables = conn.prepare("SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name");
  while (tables.step()) counts.emplace_back(tables.text(0), 0);
  for (auto& [table, count] : counts) {
    // A table name cannot be a bound parameter, so it is quoted into the text.
    auto counted = conn.prepare("SELECT count(*) FROM \"" + table + "\"");
    counted.step();
    count = counted.int64(0);
  }
  return counts;
}

// Fails the benchmark unless `copy` is a sound copy of a library with `expected` rows.
void check_copy(const fs::path& copy, const std::vector<std::pair<std::string, std::int64_t>>& expected,
                const char* side) {
  nubo::db::Connection conn = nubo::db::Connection::open_existing(copy);
  auto check = conn.prepare("PRAGMA integrity_check");
  // A sound database answers with the single row "ok"; otherwise the rows describe problems, and
  // the first is enough for the message.
  const std::string verdict = check.step() ? check.text(0) : "no answer";
  if (verdict != "ok") {
    std::fprintf(stderr, "%s: the copy fails integrity_check: %s\n", side, verdict.c_str());
    std::exit(1);
  }
  // integrity_check accepts a well-formed database that lacks rows, so the counts are compared as
  // well.
  if (row_counts(conn) != expected) {
    std::fprintf(stderr, "%s: the copy's row counts differ from the library's\n", side);
    std::exit(1);
  }
}

double milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

// User plus system time so far, for RUSAGE_SELF (all threads of this process) or RUSAGE_CHILDREN
// (children that have ended and been waited for). It is a running total, so callers subtract two
// readings. For example, 1 s and 250000 us give 1250 ms.
double cpu_ms(int who) {
  rusage usage{};
  ::getrusage(who, &usage);
  const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
  const std::uintmax_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 200;
  const fs::path root = fs::temp_directory_path() / ("nubo-backup-bench-" + std::to_string(::getpid()));
  fs::create_directories(root / "library");
  // Set before any application code runs, so that the backup lands under `root`, where the
  // `backup` path below expects it. XDG_DATA_HOME would take precedence over HOME.
  setenv("HOME", root.c_str(), 1);
  unsetenv("XDG_DATA_HOME");
  const fs::path library = root / "library" / ".nubo.db";
  const fs::path backup = root / ".local/share/com.tombrefi.nubo/backups/nubo_backup.db";
  const fs::path shell_copy = root / "shell-copy.db";

  nubo::AppState state;
  {
    // The same open handle that fills the library is then moved into the state, so the commands
    // find a library already open without a call to init_database.
    nubo::db::DatabaseHandle handle = nubo::db::open_database(library);
    std::printf("building a library of %ju MB in %s ...\n", megabytes, library.c_str());
    fill_library(handle.conn, megabytes * 1024 * 1024, library);
    *state.db->lock() = std::move(handle);
  }
  std::printf("library: %.1f MB\n", static_cast<double>(fs::file_size(library)) / (1024 * 1024));
  // Counted once, before the first pair, and compared with every copy; nothing may write to the
  // library after this.
  const auto library_rows = row_counts((*state.db->lock())->conn);

  const nubo::CommandRegistry registry = nubo::build_command_registry();
  WaitingApp app;
  nubo::TaskPool pool(2);
  nubo::Dispatcher dispatcher(registry, state, app, pool);

  const int pairs = argc > 2 ? std::atoi(argv[2]) : 7;
  bench::PairStats wall, cpu;
  const auto ours = [&] {
    // With the old copy gone, check_copy cannot pass on a file left by an earlier pair. Removing a
    // file that does not exist is no error, so the first pair works too.
    fs::remove(backup);
    app.reset();
    std::promise<nubo::Reply> answer;
    const double cpu_before = cpu_ms(RUSAGE_SELF);
    const auto started = Clock::now();
    dispatcher.dispatch("trigger_backup", nubo::Json::object(), [&](nubo::Reply r) { answer.set_value(r); });
    // This reply comes before the work is known to be finished; the end is taken from the event
    // below.
    const nubo::Reply reply = answer.get_future().get();
    if (!reply.ok) {
      std::fprintf(stderr, "trigger_backup failed: %s\n", reply.body.c_str());
      std::exit(1);
    }
    const auto [status, ended] = app.wait_for_end();
    if (status != "done") {
      std::fprintf(stderr, "backup failed: %s\n", status.c_str());
      std::exit(1);
    }
    // Wall time stops at the moment emit noted, while the CPU total is read after the wait and
    // covers the pool's threads too.
    return std::pair{milliseconds(ended - started), cpu_ms(RUSAGE_SELF) - cpu_before};
  };
  const auto theirs = [&] {
    fs::remove(shell_copy);
    const double children_before = cpu_ms(RUSAGE_CHILDREN);
    const auto started = Clock::now();
    // The dot command and its path form one argument, because the sqlite3 shell runs each argument
    // after the database name as a command of its own.
    const nubo::ProcessResult result = nubo::run_process("sqlite3", {library.string(), ".backup " + shell_copy.string()});
    const auto ended = Clock::now();
    if (!result.succeeded()) {
      std::fprintf(stderr, "sqlite3 .backup failed: %s\n", result.standard_error.c_str());
      std::exit(1);
    }
    // The child's CPU time appears in RUSAGE_CHILDREN only once it has been waited for, so the
    // second reading has to follow run_process.
    return std::pair{milliseconds(ended - started), cpu_ms(RUSAGE_CHILDREN) - children_before};
  };
  for (int pair = 0; pair < pairs; ++pair) {
    std::pair<double, double> a, b;
    // Whichever side runs first, `a` is ours and `b` is the shell's, each with wall time first and
    // CPU time second.
    bench::in_turn(pair, [&] { a = ours(); }, [&] { b = theirs(); });
    wall.add(a.first, b.first);
    cpu.add(a.second, b.second);
    // Both checks wait until the two sides have been timed, so their reading is never part of a
    // measurement.
    check_copy(backup, library_rows, "trigger_backup");
    check_copy(shell_copy, library_rows, "sqlite3 .backup");
  }
  std::printf("every copy passed integrity_check with the library's row counts (%zu tables)\n", library_rows.size());
  std::printf("backup file: %.1f MB\n", static_cast<double>(fs::file_size(backup)) / (1024 * 1024));
  std::printf("wall time (the copy pauses 5 ms per 100 pages by design):\n");
  wall.print("trigger_backup, call to \"done\"", "sqlite3 src \".backup dst\"", "ms");
  std::printf("CPU time:\n");
  cpu.print("trigger_backup (this process)", "sqlite3 \".backup\" (child process)", "ms");
  // The state still has the library open here; on Linux an open file can be unlinked.
  fs::remove_all(root);
  return 0;
}
