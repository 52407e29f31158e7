// init_database through the command dispatcher on an existing library, each
// run on a fresh state. The library must lie in the folder the configuration
// under HOME names, as it does for the application.
//   bench-init-database <database file> <runs>
//     prints one line per run with the milliseconds it took;
//   bench-init-database --pairs <database file> <pairs>
//     times it in this process beside SQLite's own open and
//     "PRAGMA integrity_check" through its C API, in pairs of alternating order,
//     so neither side pays for a process start.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sqlite3.h>

#include "contract/dispatcher.hpp"
#include "core/json_read.hpp"
#include "core/task_pool.hpp"
#include "startup/registration.hpp"

#include "pair_stats.hpp"

namespace {

using Clock = std::chrono::steady_clock;

class SilentApp : public nubo::AppHandle {
 public:
  void emit(const std::string&, const nubo::Json&) override {}
  [[noreturn]] void exit(int code) override { std::exit(code); }
};

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

double ms_since(Clock::time_point started) {
  return std::chrono::duration<double, std::milli>(Clock::now() - started).count();
}

// Only the two answers that matter here: the library opened, and it is not damaged.
bool opened(const nubo::Reply& reply) {
  if (!reply.ok) return false;
  const nubo::Json body = nubo::Json::parse(reply.body, nullptr, false);
  return body.is_object() && body.value("ok", false) && body.contains("corrupted") && body["corrupted"] == false;
}

class InitDatabase {
 public:
  explicit InitDatabase(const char* db_path) : args_{{"dbPath", db_path}, {"encryptionKey", ""}} {}

  // One call on a fresh state, in milliseconds.
  double run() {
    nubo::AppState state;
    nubo::Dispatcher dispatcher(registry_, state, app_, pool_);
    nubo::Reply reply;
    const auto started = Clock::now();
    dispatcher.dispatch("init_database", args_, [&](nubo::Reply answer) { reply = std::move(answer); });
    const double took = ms_since(started);
    if (!opened(reply)) fail("init_database did not open the library: " + reply.body);
    return took;
  }

 private:
  const nubo::Json args_;
  const nubo::CommandRegistry registry_ = nubo::build_command_registry();
  SilentApp app_;
  nubo::TaskPool pool_{1};
};

// What the sqlite3 shell does for "PRAGMA integrity_check", without its
// process: open, check, close.
double integrity_check(const char* db_path) {
  const auto started = Clock::now();
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(db_path, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) fail(sqlite3_errmsg(db));
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) != SQLITE_OK) fail(sqlite3_errmsg(db));
  const bool ok = sqlite3_step(statement) == SQLITE_ROW &&
                  std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))) == "ok";
  sqlite3_finalize(statement);
  sqlite3_close(db);
  const double took = ms_since(started);
  if (!ok) fail("integrity_check did not say ok");
  return took;
}

}  // namespace

int main(int argc, char** argv) {
  const bool in_pairs = argc == 4 && std::string(argv[1]) == "--pairs";
  if (argc != 3 && !in_pairs) {
    std::fprintf(stderr, "usage: %s [--pairs] <database file> <runs or pairs>\n", argv[0]);
    return 2;
  }
  const char* db_path = argv[in_pairs ? 2 : 1];
  const int count = std::atoi(argv[in_pairs ? 3 : 2]);
  InitDatabase init(db_path);
  if (!in_pairs) {
    for (int run = 0; run < count; ++run) std::printf("%.3f\n", init.run());
    return 0;
  }
  // One of each first, to warm the file cache and the allocator.
  init.run();
  integrity_check(db_path);
  bench::PairStats stats;
  for (int pair = 0; pair < count; ++pair) {
    double ours = 0, theirs = 0;
    bench::in_turn(pair, [&] { ours = init.run(); }, [&] { theirs = integrity_check(db_path); });
    stats.add(ours, theirs);
  }
  stats.print("init_database (dispatcher, in this process)",
              "SQLite open + PRAGMA integrity_check + close (C API, in this process)", "ms");
  return 0;
}
