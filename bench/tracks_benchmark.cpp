// get_all_tracks on a library of 100,000 tracks through the program's own
// dispatcher (query and JSON reply), beside `sqlite3 -json` running the same
// SELECT on the same file, in A B A B pairs; then the peak memory of one call
// in a fresh process beside the reply's size.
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
#include <future>
#include <string>
#include <unistd.h>
#include <vector>

#include "commands/tracks/track_record.hpp"
#include "contract/dispatcher.hpp"
#include "core/process.hpp"
#include "core/task_pool.hpp"
#include "database/open_database.hpp"
#include "startup/registration.hpp"

#include "pair_stats.hpp"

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
  const auto run_shell = [&] {
    const nubo::ProcessResult result = nubo::run_process("sqlite3", {"-json", db_path.string(), select});
    if (!result.succeeded()) {
      std::fprintf(stderr, "sqlite3 failed: %s\n", result.standard_error.c_str());
      std::exit(1);
    }
    return result.standard_output.size();
  };
  // One of each first, to warm the file cache and the allocator.
  const std::size_t reply_bytes = call_get_all_tracks(dispatcher).body.size();
  const std::size_t shell_bytes = run_shell();

  bench::PairStats stats;
  for (int pair = 0; pair < pairs; ++pair) {
    auto start = Clock::now();
    call_get_all_tracks(dispatcher);
    const double ours = elapsed_ms(start);
    start = Clock::now();
    run_shell();
    stats.add(ours, elapsed_ms(start));
  }
  std::printf("reply %zu bytes; sqlite3 -json output %zu bytes\n", reply_bytes, shell_bytes);
  stats.print("get_all_tracks (dispatcher, JSON reply)", "sqlite3 -json, same SELECT, same file", "ms");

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
