// Short commands (a library read, two settings calls, a file-existence check)
// timed while each long command runs, beside the same short command with
// nothing else running, in pairs of alternating order. The calls go through
// the lanes the window's bridge uses, so a short command waits exactly as it
// would for the page. Every reply is checked; a short command answered after
// its long one had ended is not counted as timed "during" it.
//
//   bash bench/short_during_long.sh [master MB] [copy MB] [tracks] [library MB] [pairs]

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "contract/call_lanes.hpp"
#include "contract/dispatcher.hpp"
#include "core/task_pool.hpp"
#include "database/open_database.hpp"
#include "page_operations/plain_operations.hpp"
#include "startup/registration.hpp"

#include "pair_stats.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using nubo::Json;
using nubo::Reply;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "short_during_long: %s\n", what.c_str());
  std::exit(1);
}

// Remembers when the last backup said it ended.
class BackupWatch : public nubo::AppHandle {
 public:
  // Other events and payloads that are not strings are ignored, since every command in the
  // benchmark shares this handle. Any status but "running" ends the backup, a failure included,
  // and is kept for wait() to hand on.
  void emit(const std::string& event, const Json& payload) override {
    if (event != "backup:status" || !payload.is_string() || payload == "running") return;
    std::lock_guard lock(mutex_);
    ended_ = payload.get<std::string>();
    changed_.notify_all();
  }
  [[noreturn]] void exit(int code) override { std::exit(code); }

  // Has to run before a backup is triggered, or ended() and wait() would answer with the status of
  // the one before.
  void reset() {
    std::lock_guard lock(mutex_);
    ended_.clear();
  }
  // Asks without blocking and leaves the status in place, so wait() still finds it afterwards.
  bool ended() {
    std::lock_guard lock(mutex_);
    return !ended_.empty();
  }
  std::string wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !ended_.empty(); });
    return ended_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  // Empty means that no end has been reported since the last reset.
  std::string ended_;
};

// One call in flight through the lanes.
struct Call {
  // Shared because the respond callback holds it too and may run after this Call was copied or
  // overwritten. It must stay declared before `reply`, whose initialiser uses it.
  std::shared_ptr<std::promise<Reply>> promise = std::make_shared<std::promise<Reply>>();
  // A shared future can be read more than once and copied, so every copy of a Call sees the same
  // reply.
  std::shared_future<Reply> reply = promise->get_future().share();
  // A wait of zero seconds only polls the state.
  bool done() const { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
};

class Bench {
 public:
  Bench(nubo::Dispatcher& dispatcher, nubo::CallLanes& lanes) : dispatcher_(dispatcher), lanes_(lanes) {}

  // As the bridge routes it: host file operations by what they do, commands by their row.
  Call send(const std::string& name, const Json& args) {
    Call call;
    auto respond = [promise = call.promise](Reply reply) { promise->set_value(std::move(reply)); };
    // rfind from position 0 is a test for the prefix.
    if (name.rfind("plugin:fs|", 0) == 0) {
      const nubo::Lane lane = nubo::page_operations::only_reads(name) ? nubo::Lane::Beside : nubo::Lane::Ordered;
      // Everything is captured by value, since the task may run after send has returned.
      lanes_.submit(lane, [name, args, respond] {
        try {
          // The prefix "plugin:fs|" is 10 characters long, so "plugin:fs|exists" becomes "exists".
          // An empty result means the operation is not supported and turns into a failed reply.
          const auto value = nubo::page_operations::run_fs_operation(name.substr(10), args);
          respond(value ? Reply{true, value->dump()} : Reply{false, name + " is not supported"});
        } catch (const std::exception& error) {
          // An exception has to become a reply: otherwise the promise would stay unset and value()
          // would not get the answer it waits for.
          respond(Reply{false, error.what()});
        }
      });
    } else {
      nubo::submit_command(lanes_, dispatcher_, name, args, respond);
    }
    return call;
  }

  // Blocks until the reply is there and ends the benchmark if the command failed, so callers only
  // ever see the parsed body of a successful call.
  static Json value(const std::string& name, const Call& call) {
    const Reply& reply = call.reply.get();
    if (!reply.ok) fail(name + " failed: " + reply.body);
    return Json::parse(reply.body);
  }

 private:
  nubo::Dispatcher& dispatcher_;
  nubo::CallLanes& lanes_;
};

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A WAV file of `bytes`, its header real and its samples a hole on disk.
void sparse_wav(const fs::path& path, std::uint64_t bytes) {
  // The header written below takes 44 bytes: 12 up to "WAVE", 24 for the format chunk and 8 for
  // the head of the data chunk. `bytes` must be at least that. A file of 16 MB, 16777216 bytes,
  // thus declares 16777172 bytes of samples.
  const std::uint32_t data = static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes - 44, 0xFFFFFFF0u));
  std::string header = "RIFF";
  // WAV numbers are little-endian, so the lowest byte goes first: 48000, or 0xBB80, is written as
  // 80 BB 00 00.
  const auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) header += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  const auto put16 = [&](std::uint16_t v) {
    header += static_cast<char>(v & 0xFF);
    header += static_cast<char>(v >> 8);
  };
  // The RIFF size leaves out its own 8 bytes, hence 44 - 8 = 36 on top of the samples.
  put32(data + 36);
  header += "WAVEfmt ";
  // The format chunk is 16 bytes long: PCM, 2 channels, 48000 frames a second, 192000 bytes a
  // second, 4 bytes a frame and 16 bits a sample.
  put32(16);
  put16(1);
  put16(2);
  put32(48000);
  put32(48000 * 4);
  put16(4);
  put16(16);
  header += "data";
  put32(data);
  // The temporary stream closes at the end of this statement, so the header is in the file before
  // resize_file extends it. The added range reads as zeros, which is silence.
  std::ofstream(path, std::ios::binary) << header;
  fs::resize_file(path, bytes);
}

void fill_library(nubo::db::Connection& conn, int tracks, std::uintmax_t bytes, const fs::path& file,
                  const fs::path& projects) {
  // One transaction for all projects and tracks spares a commit per row.
  nubo::db::Transaction transaction(conn);
  auto project = conn.prepare(
      "INSERT INTO projects (id, name, type, folder_path, created_date, modified_date)"
      " VALUES (?1, ?2, 'lp', ?3, '2024-01-01T00:00:00+00:00', '2024-01-01T00:00:00+00:00')");
  auto track = conn.prepare(
      "INSERT INTO tracks (id, project_id, title, track_number, created_date, modified_date)"
      " VALUES (?1, ?2, ?3, ?4, '2024-01-01T00:00:00+00:00', '2024-01-01T00:00:00+00:00')");
  // Projects go in first because the tracks refer to them by id.
  for (int p = 0; p < 500; ++p) {
    const std::string id = "project-" + std::to_string(p);
    project.bind_all(id, "Album " + std::to_string(p), (projects / id).string()).run();
    project.reset();
  }
  for (int t = 0; t < tracks; ++t) {
    // Tracks are dealt out over the 500 projects in turn: track 1234 goes to project-234 (1234 %
    // 500) as its number 3 (1234 / 500 + 1).
    track.bind_all("track-" + std::to_string(t), "project-" + std::to_string(t % 500), "Track " + std::to_string(t),
                   t / 500 + 1)
        .run();
    track.reset();
  }
  // Committed before the batches below begin transactions of their own, as SQLite cannot start one
  // inside another.
  transaction.commit();
  // Then bulk no short command reads, to give the restore and the backup a
  // library of the size asked.
  auto file_row = conn.prepare(
      "INSERT INTO files (id, project_id, filename, original_filename, file_path, file_type, notes, created_date)"
      " VALUES (?1, 'project-0', 'f', 'f', ?2, 'other', ?3, '2024-01-01T00:00:00+00:00')");
  const std::string notes(3800, 'n');
  // The size is read between batches of 1000 rows, so the file may end up to one batch above
  // `bytes`. If the tracks alone already reach it, no bulk is added.
  for (int next = 0; fs::file_size(file) < bytes;) {
    nubo::db::Transaction more(conn);
    for (int i = 0; i < 1000; ++i, ++next) {
      const std::string id = "bulk-" + std::to_string(next);
      file_row.bind_all(id, (projects / "project-0" / id).string(), notes).run();
      file_row.reset();
    }
    more.commit();
  }
}

// A quick command with its arguments; `check` gets the parsed reply and ends the benchmark if it
// is wrong.
struct Short {
  std::string name;
  Json args;
  std::function<void(const Json&)> check;
};

// A slow command that is started once per pair. finish also removes the file copies it made, so
// that the next pair can start it again under the same conditions.
struct Long {
  std::string name;
  // Sends the long command; the returned test says whether it still runs.
  std::function<std::function<bool()>()> start;
  // Waits for it and checks what it did.
  std::function<void()> finish;
};

}  // namespace

int main(int argc, char** argv) {
  const bool quick = std::getenv("NUBO_BENCH_QUICK") && std::string(std::getenv("NUBO_BENCH_QUICK")) == "1";
  // Quick mode wins over the command line: arg(1, 2048, 16) gives 16 in quick mode whatever was
  // passed, otherwise the first argument, or 2048 without one.
  const auto arg = [&](int i, std::uint64_t full, std::uint64_t small) {
    return quick ? small : argc > i ? std::strtoull(argv[i], nullptr, 10) : full;
  };
  const std::uint64_t master_mb = arg(1, 2048, 16);
  const std::uint64_t copy_mb = arg(2, 1024, 16);
  const int tracks = static_cast<int>(arg(3, 100000, 1000));
  const std::uint64_t library_mb = arg(4, 800, 4);
  const int pairs = static_cast<int>(arg(5, 7, 1));

  const fs::path root = fs::temp_directory_path() / ("nubo-short-during-long-" + std::to_string(::getpid()));
  const fs::path data = root / ".local/share/com.tombrefi.nubo";
  const fs::path library = root / "Nubo";
  const fs::path database = library / ".nubo.db";
  fs::create_directories(library / "projects");
  fs::create_directories(data);
  setenv("HOME", root.c_str(), 1);
  // These variables would take precedence over HOME and lead the application out of the temporary
  // folder. They are cleared before any of its code runs.
  for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"}) unsetenv(name);
  // Closed at the end of the statement, so the file is complete before a command reads it; the
  // load_config check later expects this library_path.
  std::ofstream(data / "config.json") << Json{{"library_path", library.string()},
                                              {"database_path", database.string()},
                                              {"ffmpeg_path", nullptr},
                                              {"setup_complete", true}}
                                             .dump(2);
  std::printf("setting up in %s: %d tracks, a library of %ju MB, a %ju MB master, a %ju MB file to copy ...\n",
              root.c_str(), tracks, static_cast<std::uintmax_t>(library_mb),
              static_cast<std::uintmax_t>(master_mb), static_cast<std::uintmax_t>(copy_mb));
  {
    // The handle lives only in this block, so the library is no longer held open here when
    // init_database opens it through the dispatcher.
    nubo::db::DatabaseHandle handle = nubo::db::open_database(database);
    fill_library(handle.conn, tracks, library_mb * 1024 * 1024, database, library / "projects");
  }
  const fs::path master = root / "master.wav";
  sparse_wav(master, master_mb * 1024 * 1024);
  const fs::path big = root / "big.bin";
  sparse_wav(big, copy_mb * 1024 * 1024);

  nubo::AppState state;
  const nubo::CommandRegistry registry = nubo::build_command_registry();
  BackupWatch app;
  nubo::TaskPool pool(4);
  nubo::Dispatcher dispatcher(registry, state, app, pool);
  // Declared after the dispatcher and so destroyed before it, since the tasks in the lanes use the
  // dispatcher.
  nubo::CallLanes lanes(4);
  Bench bench(dispatcher, lanes);
  // Sends a call and waits for its checked value, for steps that are not timed.
  const auto now = [&](const std::string& name, const Json& args) { return Bench::value(name, bench.send(name, args)); };

  // A successful reply can still carry "ok": false in its body, so both levels are tested: the
  // first by value(), the second here.
  if (now("init_database", {{"dbPath", database.string()}, {"encryptionKey", ""}}).at("ok") != true) {
    fail("init_database did not open the library");
  }
  const Json project =
      now("create_project", {{"name", "Bench"}, {"projectType", "single"}, {"libraryPath", library.string()}});
  const std::string project_id = project.at("id");
  // Counted after create_project so that the new project is included. The number holds for the
  // whole run, because no later command adds a project.
  const std::size_t project_count = now("get_projects", Json::object()).size();
  // restore_from_backup needs a backup to restore, and this one is taken after the project was
  // created: each restore brings back a library that still has `project_id` and `project_count`
  // projects. The reply to trigger_backup is a bare null, so success is known only from the event.
  if (now("trigger_backup", Json::object()) != Json() || app.wait() != "done") fail("the first backup failed");

  const std::vector<Short> shorts = {
      {"get_projects", Json::object(),
       [&](const Json& v) {
         if (!v.is_array() || v.size() != project_count) fail("get_projects: not the library's projects");
       }},
      {"get_app_settings", Json::object(),
       [](const Json& v) {
         if (!v.is_array()) fail("get_app_settings: not a list");
       }},
      {"load_config", Json::object(),
       [&](const Json& v) {
         if (v.value("library_path", "") != library.string()) fail("load_config: not the configuration");
       }},
      {"plugin:fs|exists", Json{{"path", master.string()}},
       [](const Json& v) {
         if (v != true) fail("plugin:fs|exists: the master was not found");
       }},
  };

  // Turns a check of a value into a check of a call, which first waits for the reply; the finish
  // functions use it.
  const auto call_check = [&](const std::string& name, std::function<void(const Json&)> check) {
    return [name, check](const Call& call) { check(Bench::value(name, call)); };
  };
  // The test holds its own copy of the Call, so it keeps asking about this run even when `call` is
  // assigned again for the next pair.
  const auto pending_check = [](const Call& call) { return [call] { return !call.done(); }; };
  std::vector<Long> longs;
  {
    // start and finish are separate closures that must see the same Call: start assigns it anew in
    // each pair and finish waits for it. The shared pointer also keeps it alive after this block
    // ends.
    auto call = std::make_shared<Call>();
    const auto check = call_check("add_project_file", [&](const Json& v) {
      const fs::path copied = v.at("file_path").get<std::string>();
      if (fs::file_size(copied) != fs::file_size(master)) fail("add_project_file: the copy is not whole");
      // Removed so that the copies do not pile up on the disk from pair to pair.
      fs::remove(copied);
    });
    longs.push_back({"add_project_file of the master",
                     [&, call] {
                       *call = bench.send("add_project_file", {{"projectId", project_id},
                                                               {"filePath", master.string()},
                                                               {"fileType", "other"},
                                                               {"setAsCover", false}});
                       return pending_check(*call);
                     },
                     [call, check] { check(*call); }});
  }
  {
    auto call = std::make_shared<Call>();
    const auto check = call_check("create_track", [&](const Json& v) {
      if (v.value("title", "") != "Long master") fail("create_track: not the track asked for");
      const fs::path tracks_folder = project.at("folder_path").get<std::string>() + "/tracks";
      // The check adds up all files in the tracks folder instead of looking for one by name. The
      // sum equals the master's size only because the project is the benchmark's own and the
      // folder is emptied after every run.
      std::uintmax_t copied = 0;
      for (const auto& entry : fs::directory_iterator(tracks_folder)) copied += fs::file_size(entry.path());
      if (copied != fs::file_size(master)) fail("create_track: the master's copy is not whole");
      fs::remove_all(tracks_folder);
    });
    longs.push_back({"create_track with the master",
                     [&, call] {
                       *call = bench.send("create_track", {{"input",
                                                            {{"project_id", project_id},
                                                             {"title", "Long master"},
                                                             {"master_file_path", master.string()}}}});
                       return pending_check(*call);
                     },
                     [call, check] { check(*call); }});
  }
  {
    auto call = std::make_shared<Call>();
    const auto check = call_check("restore_from_backup", [&](const Json& v) {
      if (v != database.string()) fail("restore_from_backup: not the library's file");
    });
    longs.push_back({"restore_from_backup",
                     [&, call] {
                       *call = bench.send("restore_from_backup", Json::object());
                       return pending_check(*call);
                     },
                     [call, check] { check(*call); }});
  }
  longs.push_back({"trigger_backup (until \"done\")",
                   [&] {
                     // The reset comes before the trigger, so that an end reported quickly is not
                     // wiped out.
                     app.reset();
                     if (now("trigger_backup", Json::object()) != Json()) fail("trigger_backup refused");
                     // The command's reply arrives while the backup goes on, so a pending Call
                     // would not show that it runs; the test asks for the end event instead.
                     return std::function<bool()>([&] { return !app.ended(); });
                   },
                   [&] {
                     if (app.wait() != "done") fail("the backup failed");
                   }});
  {
    auto call = std::make_shared<Call>();
    const auto check = call_check("get_all_tracks", [&](const Json& v) {
      // "At least" rather than "exactly", since create_track may have added tracks to the ones the
      // library was filled with.
      if (!v.is_array() || v.size() < static_cast<std::size_t>(tracks)) fail("get_all_tracks: not every track");
    });
    longs.push_back({"get_all_tracks",
                     [&, call] {
                       *call = bench.send("get_all_tracks", Json::object());
                       return pending_check(*call);
                     },
                     [call, check] { check(*call); }});
  }
  {
    auto call = std::make_shared<Call>();
    const fs::path copy = root / "big-copy.bin";
    // `copy` is captured by value because it belongs to this block, which ends before the check
    // runs; what is captured by reference lives until main returns.
    const auto check = call_check("plugin:fs|copy_file", [&, copy](const Json&) {
      if (fs::file_size(copy) != fs::file_size(big)) fail("plugin:fs|copy_file: the copy is not whole");
      fs::remove(copy);
    });
    longs.push_back({"plugin:fs|copy_file",
                     [&, call, copy] {
                       *call = bench.send("plugin:fs|copy_file", {{"fromPath", big.string()}, {"toPath", copy.string()}});
                       return pending_check(*call);
                     },
                     [call, check] { check(*call); }});
  }

  // One short command timed from its sending to its checked reply.
  const auto time_short = [&](const Short& s) {
    // The clock starts before the call is sent, so any wait in the lanes counts. Parsing and
    // checking the reply count too, equally on both sides of a pair.
    const auto sent = Clock::now();
    const Call call = bench.send(s.name, s.args);
    s.check(Bench::value(s.name, call));
    return ms(Clock::now() - sent);
  };

  std::printf("each short command: A while the long command runs (sent 100 ms after it), B with nothing else "
              "running\n");
  bool all_during = true;
  for (const Long& work : longs) {
    std::vector<bench::PairStats> stats(shorts.size());
    // The added milliseconds are kept beside the ratios because the bound printed at the end
    // applies to the difference.
    std::vector<std::vector<double>> differences(shorts.size());
    int outside = 0;
    for (int pair = 0; pair < pairs; ++pair) {
      std::vector<double> during(shorts.size()), idle(shorts.size());
      std::vector<bool> counted(shorts.size());
      const auto run_during = [&] {
        const std::function<bool()> still_runs = work.start();
        // Gives the long command time to get under way. If it ends within these 100 ms, none of
        // the short ones is counted for this pair.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        for (std::size_t i = 0; i < shorts.size(); ++i) {
          during[i] = time_short(shorts[i]);
          // Asked after the short reply, not before: a long command that still runs now was
          // running for the whole of the short one.
          counted[i] = still_runs();
        }
        // Waits for the long command before the idle side may begin, or in even pairs the idle
        // times would be taken while it still ran.
        work.finish();
      };
      const auto run_idle = [&] {
        for (std::size_t i = 0; i < shorts.size(); ++i) idle[i] = time_short(shorts[i]);
      };
      bench::in_turn(pair, run_during, run_idle);
      for (std::size_t i = 0; i < shorts.size(); ++i) {
        // The idle time is dropped together with the other one, so both sides of the statistics
        // always hold the same pairs.
        if (!counted[i]) {
          ++outside;
          continue;
        }
        stats[i].add(during[i], idle[i]);
        differences[i].push_back(during[i] - idle[i]);
      }
    }
    std::printf("\n== during %s ==\n", work.name.c_str());
    if (outside > 0) {
      all_during = false;
      std::printf("  %d short replies came after the long command had ended; left out\n", outside);
    }
    for (std::size_t i = 0; i < shorts.size(); ++i) {
      // PairStats::print and the median below need at least one value.
      if (differences[i].empty()) continue;
      std::printf("%s: ", shorts[i].name.c_str());
      stats[i].print(shorts[i].name + " during " + work.name, shorts[i].name + " idle", "ms");
      std::vector<double>& d = differences[i];
      // Sorting in place is fine here, as the order of the pairs no longer matters.
      std::sort(d.begin(), d.end());
      // The middle value, or the mean of the two middle ones: {1, 2, 9} gives 2 and {1, 2, 4, 9}
      // gives (2 + 4) / 2 = 3.
      const double median = d.size() % 2 ? d[d.size() / 2] : (d[d.size() / 2 - 1] + d[d.size() / 2]) / 2;
      std::printf("  during - idle: median %.1f ms (bound: 100 ms)\n", median);
    }
  }
  fs::remove_all(root);
  // With the small files of quick mode an early end is to be expected, so the advice appears only
  // in full runs. It does not change the exit code.
  if (!all_during && !quick) {
    std::printf("\nsome long commands ended before the short ones answered: give them bigger files\n");
  }
  std::printf("every reply checked\n");
  return 0;
}
