// get_all_tracks on a library of 100,000 tracks, through the program's own
// dispatcher (query, row mapping, JSON reply), beside the same SELECT run by
// the sqlite3 shell on the same file. Median of 5 runs each.
//
//   bash bench/get_all_tracks.sh [track count]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 5;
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

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double elapsed_ms(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int track_count = argc > 1 ? std::atoi(argv[1]) : 100000;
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

  std::vector<double> ours, shell;
  std::size_t reply_bytes = 0, shell_bytes = 0;
  const std::string select = std::string(nubo::tracks::kTrackQuery) +
                             " ORDER BY p.name ASC, t.order_index ASC, t.track_number ASC NULLS LAST";
  for (int run = 0; run < kRuns; ++run) {
    auto start = Clock::now();
    nubo::Reply reply;
    dispatcher.dispatch("get_all_tracks", nubo::Json::object(), [&](nubo::Reply r) { reply = std::move(r); });
    ours.push_back(elapsed_ms(start));
    if (!reply.ok) {
      std::fprintf(stderr, "get_all_tracks failed: %s\n", reply.body.c_str());
      return 1;
    }
    reply_bytes = reply.body.size();

    start = Clock::now();
    const nubo::ProcessResult result = nubo::run_process("sqlite3", {db_path.string(), select});
    shell.push_back(elapsed_ms(start));
    if (!result.succeeded()) {
      std::fprintf(stderr, "sqlite3 failed: %s\n", result.standard_error.c_str());
      return 1;
    }
    shell_bytes = result.standard_output.size();
  }

  const double ours_ms = median(ours), shell_ms = median(shell);
  std::printf("get_all_tracks (dispatcher, JSON reply of %zu bytes): median %.1f ms\n", reply_bytes, ours_ms);
  std::printf("sqlite3 shell, same SELECT (%zu bytes of output):     median %.1f ms\n", shell_bytes, shell_ms);
  std::printf("ratio: %.2f\n", ours_ms / shell_ms);
  return ours_ms / shell_ms < 3.0 ? 0 : 2;
}
