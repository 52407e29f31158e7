// get_all_tracks on a library of 100,000 tracks through the program's own
// dispatcher (query and JSON reply), beside `sqlite3 -json` running the same
// SELECT on the same file with its output going straight to a file, in pairs
// of alternating order; the rows of both are checked equal value by value.
// Then the peak memory of one call in a fresh process beside the reply's size.
//
//   bash bench/get_all_tracks.sh [track count] [pairs]
//
// With --fill DATABASE COUNT it only writes the generated library into a new
// database file, for the page benchmarks to open in the real window.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "commands/tracks/track_record.hpp"
#include "contract/dispatcher.hpp"
#include "core/process.hpp"
#include "core/task_pool.hpp"
#include "database/open_database.hpp"
#include "startup/registration.hpp"

#include "pair_stats.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kProjects = 500;
constexpr int kArtists = 200;

class NullApp : public nubo::AppHandle {
 public:
  void emit(const std::string&, const nubo::Json&) override {}
  void exit(int code) override { std::exit(code); }
};

std::string id_of(const char* kind, int n) {
  char text[64];
  std::snprintf(text, sizeof text, "%s-%08d", kind, n);
  return text;
}

// Projects, artists, and tracks that each have a probed master file row, so
// every join of the track query finds something.
void fill_library(nubo::db::Connection& conn, int track_count) {
  nubo::db::Transaction tx(conn);
  auto project = conn.prepare(
      "INSERT INTO projects (id, name, type, folder_path, created_date, modified_date)"
      " VALUES (?1, ?2, 'lp', ?3, '2024-01-01T00:00:00+00:00', '2024-01-01T00:00:00+00:00')");
  for (int p = 0; p < kProjects; ++p) {
    project.reset();
    // Names in an order other than insertion, so the sort has work to do.
    project.bind_all(id_of("project", p), "Project " + std::to_string((p * 7919) % kProjects),
                     "/library/projects/p" + std::to_string(p));
    project.run();
  }
  auto artist = conn.prepare(
      "INSERT INTO artists (id, name, created_date, modified_date) VALUES (?1, ?2, 'x', 'x')");
  for (int a = 0; a < kArtists; ++a) {
    artist.reset();
    artist.bind_all(id_of("artist", a), "Artist " + std::to_string(a));
    artist.run();
  }
  auto track = conn.prepare(
      "INSERT INTO tracks (id, project_id, title, track_number, disc_number, primary_artist_id, featuring_artists,"
      " master_file_id, isrc, album, genre, year, composer, publisher, label, copyright, bpm, key, explicit, notes,"
      " order_index, created_date, modified_date)"
      " VALUES (?1, ?2, ?3, ?4, 1, ?5, ?6, ?7, ?8, ?9, 'Electronic', 2024, 'Composer Name', 'Publisher Ltd',"
      " 'Label Records', '2024 Label Records', ?10, 'A minor', ?11, ?12, ?13,"
      " '2024-01-01T00:00:00+00:00', '2024-03-04T05:06:07.123+00:00')");
  auto file = conn.prepare(
      "INSERT INTO files (id, track_id, filename, original_filename, file_path, file_type, size_bytes,"
      " duration_seconds, sample_rate, bit_depth, channels, format, created_date)"
      " VALUES (?1, ?2, ?3, ?3, ?4, 'audio_master', 52428800, ?5, 48000, 24, 2, 'wav', '2024-01-01T00:00:00+00:00')");
  for (int t = 0; t < track_count; ++t) {
    const int p = t % kProjects;
    const int order = t / kProjects;
    const std::string track_id = id_of("track", t);
    const std::string file_id = id_of("file", t);
    const std::string name = "Track " + std::to_string(t) + ".wav";
    track.reset();
    track.bind_all(track_id, id_of("project", p), "Track title number " + std::to_string(t), order + 1,
                   id_of("artist", t % kArtists), (t % 3 == 0) ? "Guest Singer" : "", file_id,
                   "GBABC24" + std::to_string(10000 + t % 90000), "Album " + std::to_string(p),
                   90.0 + (t % 80) * 0.5, t % 2, (t % 5 == 0) ? "Remastered in 2024" : "", order);
    if (t % 10 == 0) track.bind(5, nullptr);  // some tracks without a primary artist
    track.run();
    file.reset();
    file.bind_all(file_id, track_id, name, "/library/projects/p" + std::to_string(p) + "/tracks/" + name,
                  180.0 + (t % 120) + 0.25);
    file.run();
  }
  tx.commit();
}

// The generated library's folder, removed on every way out.
struct ScratchFolder {
  fs::path path;
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

double elapsed_ms(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

nubo::Reply call_get_all_tracks(nubo::Dispatcher& dispatcher) {
  nubo::Reply reply;
  dispatcher.dispatch("get_all_tracks", nubo::Json::object(), [&](nubo::Reply r) { reply = std::move(r); });
  if (!reply.ok) {
    std::fprintf(stderr, "get_all_tracks failed: %s\n", reply.body.c_str());
    std::exit(1);
  }
  return reply;
}

// A line of /proc/self/status ("VmRSS", "VmHWM") in kB. VmHWM is the peak
// of this process alone; ru_maxrss also keeps the parent's resident size
// from before the exec, which is not this call's memory.
long status_kb(const char* field) {
  long kb = -1;
  if (FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status) != nullptr) {
      if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
        kb = std::strtol(line + length + 1, nullptr, 10);
        break;
      }
    }
    std::fclose(status);
  }
  return kb;
}

// Sets the peak back to the resident size of now, so the peak read after
// the call is the call's own.
bool reset_peak() {
  FILE* refs = std::fopen("/proc/self/clear_refs", "w");
  if (refs == nullptr) return false;
  const bool written = std::fputs("5", refs) >= 0;
  return std::fclose(refs) == 0 && written;
}

// In a fresh process: open the library, then one call up to the text handed
// to the window (the reply in its envelope); prints the resident memory
// before it, the peak during it, and the reply's size.
int measure_one_call(const char* db_path) {
  nubo::AppState state;
  state.db->lock()->emplace(nubo::db::open_database(db_path));
  NullApp app;
  nubo::TaskPool pool(1);
  const nubo::CommandRegistry registry = nubo::build_command_registry();
  nubo::Dispatcher dispatcher(registry, state, app, pool);
  const long before_kb = status_kb("VmRSS");
  if (!reset_peak()) {
    std::fprintf(stderr, "cannot reset the peak through /proc/self/clear_refs\n");
    return 1;
  }
  nubo::Reply reply = call_get_all_tracks(dispatcher);
  const std::size_t reply_bytes = reply.body.size();
  const std::string envelope = nubo::reply_envelope(std::move(reply));
  const long peak_kb = status_kb("VmHWM");
  if (before_kb < 0 || peak_kb < 0 || envelope.size() != reply_bytes + 7) return 1;
  std::printf("%ld %ld %zu\n", before_kb, peak_kb, reply_bytes);
  return 0;
}

// Writes a generated library of `count` tracks into a new database file.
int fill_only(const char* db_path, int count) {
  nubo::db::DatabaseHandle handle = nubo::db::open_database(db_path);
  fill_library(handle.conn, count);
  return 0;
}

// Wall and CPU milliseconds of one run.
struct Took {
  double wall_ms = 0;
  double cpu_ms = 0;
};

double cpu_ms(const rusage& usage) {
  const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Runs a program with its standard output going straight to `output` (no
// pipe for it to wait on): its wall time from start to end, and its CPU time.
Took run_to_file(const std::vector<std::string>& command, const fs::path& output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  if (spawned != 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", argv[0]);
    std::exit(1);
  }
  return {elapsed_ms(start), cpu_ms(usage)};
}

// The CPU time of this process so far, every thread.
double process_cpu_ms() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return cpu_ms(usage);
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One value of ours against sqlite3's: our booleans are its 0 and 1, and
// numbers are equal as numbers (it may write 90.0 where we write 90.0 or 90).
bool same_value(const nubo::Json& ours, const nubo::Json& theirs) {
  if (ours.is_boolean()) return theirs.is_number_integer() && theirs.get<std::int64_t>() == (ours.get<bool>() ? 1 : 0);
  if (ours.is_number()) return theirs.is_number() && ours.get<double>() == theirs.get<double>();
  return ours == theirs;
}

// Our reply against sqlite3's rows (one object per line), value by value:
// the same rows in the same order with the same keys and equal values. Says
// what differs first, or nothing.
std::string first_difference(const std::string& reply, const std::string& shell_text) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < shell_text.size();) {
    std::size_t end = shell_text.find('\n', start);
    if (end == std::string::npos) end = shell_text.size();
    std::string_view line(shell_text.data() + start, end - start);
    if (line.starts_with('[')) line.remove_prefix(1);
    if (line.ends_with(',') || line.ends_with(']')) line.remove_suffix(1);
    if (!line.empty()) lines.push_back(line);
    start = end + 1;
  }
  std::size_t row = 0;
  std::string difference;
  // Each row of ours is compared as soon as it is parsed and then dropped,
  // so the whole list is never held as a JSON tree.
  [[maybe_unused]] const nubo::Json emptied = nubo::Json::parse(reply, [&](int depth, nubo::Json::parse_event_t event, nubo::Json& parsed) {
    if (depth != 1 || event != nubo::Json::parse_event_t::object_end) return true;
    const std::size_t index = row++;
    if (!difference.empty()) return false;
    if (index >= lines.size()) {
      difference = "sqlite3 has fewer rows than ours";
      return false;
    }
    const nubo::Json theirs = nubo::Json::parse(lines[index]);
    if (theirs.size() != parsed.size()) difference = "row " + std::to_string(index) + ": other keys";
    for (const auto& [key, value] : parsed.items()) {
      const auto found = theirs.find(key);
      if (found == theirs.end() || !same_value(value, *found)) {
        difference = "row " + std::to_string(index) + ", " + key + ": ours " + value.dump() + ", sqlite3 " +
                     (found == theirs.end() ? "none" : found->dump());
        break;
      }
    }
    return false;
  });
  if (difference.empty() && row != lines.size()) {
    difference = "ours has " + std::to_string(row) + " rows, sqlite3 " + std::to_string(lines.size());
  }
  return difference;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--one-call") return measure_one_call(argv[2]);
  if (argc == 4 && std::string(argv[1]) == "--fill") return fill_only(argv[2], std::atoi(argv[3]));
  const int track_count = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int pairs = argc > 2 ? std::atoi(argv[2]) : 7;
  if (track_count < 1 || pairs < 1) {
    std::fprintf(stderr, "usage: bench-tracks [track count >= 1] [pairs >= 1]\n");
    return 2;
  }
  const ScratchFolder dir{fs::temp_directory_path() / ("nubo-bench-tracks-" + std::to_string(::getpid()))};
  fs::create_directories(dir.path);
  const fs::path db_path = dir.path / ".nubo.db";

  nubo::AppState state;
  {
    nubo::db::DatabaseHandle handle = nubo::db::open_database(db_path);
    const auto start = Clock::now();
    fill_library(handle.conn, track_count);
    std::printf("library: %d tracks in %d projects, written in %.0f ms (%s)\n", track_count, kProjects,
                elapsed_ms(start), db_path.c_str());
    state.db->lock()->emplace(std::move(handle));
  }

  NullApp app;
  nubo::TaskPool pool(1);
  const nubo::CommandRegistry registry = nubo::build_command_registry();
  nubo::Dispatcher dispatcher(registry, state, app, pool);

  const std::string select = std::string(nubo::tracks::kTrackQuery) +
                             " ORDER BY p.name ASC, t.order_index ASC, t.track_number ASC NULLS LAST";
  const fs::path shell_output = dir.path / "sqlite3.json";
  const std::vector<std::string> shell_command{"sqlite3", "-json", db_path.string(), select};
  // One of each first, to warm the file cache and the allocator, and to
  // check both give the same rows.
  const std::string reply = call_get_all_tracks(dispatcher).body;
  run_to_file(shell_command, shell_output);
  const std::string shell_text = read_file(shell_output);
  if (const std::string difference = first_difference(reply, shell_text); !difference.empty()) {
    std::fprintf(stderr, "the rows differ: %s\n", difference.c_str());
    return 1;
  }
  std::printf("rows equal value by value; reply %zu bytes, sqlite3 -json output %zu bytes\n", reply.size(),
              shell_text.size());

  bench::PairStats wall, cpu;
  for (int pair = 0; pair < pairs; ++pair) {
    Took ours, theirs;
    bench::in_turn(
        pair,
        [&] {
          const double cpu_before = process_cpu_ms();
          const auto start = Clock::now();
          const std::size_t bytes = call_get_all_tracks(dispatcher).body.size();
          ours = {elapsed_ms(start), process_cpu_ms() - cpu_before};
          if (bytes != reply.size()) std::exit((std::fprintf(stderr, "the reply changed size\n"), 1));
        },
        [&] {
          theirs = run_to_file(shell_command, shell_output);
          if (fs::file_size(shell_output) != shell_text.size()) {
            std::exit((std::fprintf(stderr, "sqlite3's output changed size\n"), 1));
          }
        });
    wall.add(ours.wall_ms, theirs.wall_ms);
    cpu.add(ours.cpu_ms, theirs.cpu_ms);
  }
  const char* ours_name = "get_all_tracks (dispatcher, JSON reply)";
  const char* theirs_name = "sqlite3 -json, same SELECT, same file, output to a file (process)";
  std::printf("wall time:\n");
  wall.print(ours_name, theirs_name, "ms");
  std::printf("CPU time (less moved by other work on the machine):\n");
  cpu.print(ours_name, theirs_name, "ms");

  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const nubo::ProcessResult one = nubo::run_process(self, {"--one-call", db_path.string()});
  long before_kb = 0, peak_kb = 0;
  std::size_t bytes = 0;
  if (!one.succeeded() || std::sscanf(one.standard_output.c_str(), "%ld %ld %zu", &before_kb, &peak_kb, &bytes) != 3) {
    std::fprintf(stderr, "the one-call run failed: %s\n", one.standard_error.c_str());
    return 1;
  }
  const double reply_mb = static_cast<double>(bytes) / (1024 * 1024);
  std::printf("one call in a fresh process, reply of %.1f MB in its envelope:\n", reply_mb);
  std::printf("  resident before the call (library open) %.1f MB, peak during the call %.1f MB\n",
              before_kb / 1024.0, peak_kb / 1024.0);
  std::printf("  the call's own peak (peak - before) %.2fx the reply; whole process %.2fx\n",
              (peak_kb - before_kb) / 1024.0 / reply_mb, peak_kb / 1024.0 / reply_mb);
  return 0;
}
