// Release build time: 10 tracks of 30 s into 3 formats through build_release,
// beside a shell script that runs the same FFmpeg commands one after another
// into a folder of its own, in pairs of alternating order. After each pair
// both folders must hold the same files, each with the same streams and tags
// (ffprobe) and the same decoded audio (MD5 of the PCM FFmpeg decodes).
// Then a release whose every format is normalised, beside a script of the
// plain conversions (the loudness filter alone, without the build's meter of
// the level reached), checked the same way.
// Run: bash bench/export_release.sh [pairs]; NUBO_BENCH_QUICK=1 runs one pair
// of 2 tracks of 5 s. The track count and their seconds may follow the pairs.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "commands/export/build_release.hpp"
#include "commands/export/ffmpeg_command.hpp"
#include "commands/settings/config_file.hpp"
#include "contract/dispatcher.hpp"
#include "core/process.hpp"
#include "core/task_pool.hpp"
#include "database/open_database.hpp"
#include "pair_stats.hpp"

namespace fs = std::filesystem;
using namespace nubo;
using Clock = std::chrono::steady_clock;

namespace {


// Waits for the last event of a job.
class WaitingApp : public AppHandle {
 public:
  void emit(const std::string& event, const Json& payload) override {
    if (event != "job_updated" || payload["status"] == "running") return;
    std::lock_guard lock(mutex_);
    finished_.push_back(payload);
    changed_.notify_all();
  }
  [[noreturn]] void exit(int code) override { std::exit(code); }

  Json wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return finished_.size() >= count; });
    return finished_.back();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Json> finished_;
};

void check(bool ok, const std::string& what) {
  if (!ok) {
    std::fprintf(stderr, "bench: %s\n", what.c_str());
    std::exit(1);
  }
}

std::string shell_quote(const std::string& word) {
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The command without the meter the build adds to a normalised run: the
// loudness filter as the plain "-af" it replaces.
std::vector<std::string> plain_conversion(std::vector<std::string> args) {
  const auto graph = std::find(args.begin(), args.end(), "-filter_complex");
  if (graph == args.end()) return args;
  const std::string text = *(graph + 1);
  const std::size_t start = text.find("loudnorm="), end = text.find(",asplit");
  check(start != std::string::npos && end != std::string::npos, "unexpected filter graph: " + text);
  *graph = "-af";
  *(graph + 1) = text.substr(start, end - start);
  const auto map = std::find(args.begin(), args.end(), "[out]");
  check(map != args.end() && *(map - 1) == "-map", "the normalised command maps no [out]");
  args.erase(map - 1, map + 1);
  return args;
}

std::string run_checked(const std::string& program, const std::vector<std::string>& arguments) {
  const auto ran = run_process(program, arguments);
  check(ran.succeeded(), program + " failed: " + ran.standard_error);
  return ran.standard_output;
}

// What must be equal of one output: its streams and tags as ffprobe reads
// them (the file's own name left out), and the MD5 of its decoded audio.
std::string output_fingerprint(const fs::path& file) {
  Json probe = Json::parse(run_checked("ffprobe", {"-v", "error", "-show_streams", "-show_format", "-of", "json",
                                                   file.string()}));
  probe["format"].erase("filename");
  return probe.dump(1) + "\n" +
         run_checked("ffmpeg", {"-v", "error", "-i", file.string(), "-map", "0:a", "-f", "md5", "-"});
}

// Every file under `folder` by its path inside it, in order.
std::vector<fs::path> files_under(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), folder));
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Fails the benchmark unless both folders hold the same outputs.
void check_same_outputs(const fs::path& ours, const fs::path& theirs) {
  const std::vector<fs::path> files = files_under(ours);
  check(files == files_under(theirs), "the build and the script wrote different files");
  for (const fs::path& file : files) {
    check(output_fingerprint(ours / file) == output_fingerprint(theirs / file),
          "the build's " + file.string() + " differs from the script's");
  }
}

// A release of the generated tracks in `formats` (SQL value rows).
void add_release(db::Connection& conn, const std::string& id, const std::string& name, int tracks,
                 const std::string& formats) {
  const std::string now = "2024-01-01T00:00:00+00:00";
  conn.prepare("INSERT INTO releases (id, project_id, name, created_date, modified_date) VALUES (?1, 'p', ?2, ?3, ?3)")
      .bind_all(id, name, now)
      .run();
  for (int i = 0; i < tracks; ++i) {
    conn.prepare("INSERT INTO release_tracks (id, release_id, track_id, track_order) VALUES (?1, ?2, ?3, ?4)")
        .bind_all(id + "-rt" + std::to_string(i + 1), id, "t" + std::to_string(i + 1), i)
        .run();
  }
  conn.execute("INSERT INTO release_formats (id, release_id, format, bitrate, bit_depth, sample_rate, normalize, "
               "lufs_target) VALUES " + formats);
}

// Writes a shell script of one FFmpeg command per track and format into `folder`.
template <class Transform>
void write_script(const fs::path& path, const fs::path& folder, const std::vector<exporting::ExportTrack>& tracks,
                  const std::vector<exporting::ReleaseFormatInput>& formats, Transform transform) {
  std::ofstream script(path);
  script << "set -e\n";
  for (const auto& format : formats) {
    script << "mkdir -p " << shell_quote((folder / exporting::codec_args_for_format(format).extension).string())
           << "\n";
  }
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    for (const auto& format : formats) {
      const std::string extension = exporting::codec_args_for_format(format).extension;
      char base[16];
      std::snprintf(base, sizeof base, "%02d", *tracks[i].track_number);
      const std::string output =
          (folder / extension / (std::string(base) + " - " + tracks[i].title + "." + extension)).string();
      const exporting::ConversionInputs inputs{*tracks[i].master_file_path, output, std::nullopt, 44100};
      script << "/usr/bin/ffmpeg";
      for (const auto& word : transform(exporting::ffmpeg_arguments(inputs, format, tracks[i], i))) {
        script << ' ' << shell_quote(word);
      }
      script << " </dev/null >/dev/null 2>/dev/null\n";
    }
  }
  check(static_cast<bool>(script.flush()), "cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = std::getenv("NUBO_BENCH_QUICK") != nullptr && std::string(std::getenv("NUBO_BENCH_QUICK")) == "1";
  const int pairs = quick ? 1 : argc > 1 ? std::atoi(argv[1]) : 7;
  const int track_count = argc > 2 ? std::atoi(argv[2]) : quick ? 2 : 10;
  const int seconds = argc > 3 ? std::atoi(argv[3]) : quick ? 5 : 30;
  char pattern[] = "/tmp/nubo-export-bench-XXXXXX";
  check(mkdtemp(pattern) != nullptr, "cannot make a temporary folder");
  const fs::path root = pattern;
  setenv("HOME", root.c_str(), 1);
  unsetenv("XDG_DATA_HOME");

  AppConfig config;
  config.library_path = (root / "library").string();
  config.database_path = (root / "library" / ".nubo.db").string();
  config.ffmpeg_path = "/usr/bin/ffmpeg";
  config.setup_complete = true;
  write_config_file(config);

  // Masters: stereo tones at 44.1 kHz, one pitch per track.
  const fs::path masters = root / "library" / "projects" / "bench" / "tracks";
  fs::create_directories(masters);
  std::vector<std::string> master_paths;
  for (int i = 0; i < track_count; ++i) {
    const fs::path path = masters / ("track" + std::to_string(i + 1) + ".wav");
    const auto made = run_process("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                             "sine=frequency=" + std::to_string(220 + 55 * i) +
                                                 ":duration=" + std::to_string(seconds) + ":sample_rate=44100",
                                             "-ac", "2", path.string()});
    check(made.succeeded(), "cannot make a master: " + made.standard_error);
    master_paths.push_back(path.string());
  }

  AppState state;
  state.db->lock()->emplace(db::open_database(config.database_path));
  {
    auto guard = state.db->lock();
    db::Connection& conn = (*guard)->conn;
    const std::string now = "2024-01-01T00:00:00+00:00";
    conn.prepare("INSERT INTO projects (id, name, type, folder_path, created_date, modified_date) "
                 "VALUES ('p', 'Bench', 'lp', ?1, ?2, ?2)")
        .bind_all((root / "library" / "projects" / "bench").string(), now)
        .run();
    for (int i = 0; i < track_count; ++i) {
      const std::string id = "t" + std::to_string(i + 1);
      conn.prepare("INSERT INTO files (id, track_id, filename, original_filename, file_path, file_type, created_date) "
                   "VALUES (?1, NULL, 'f', 'f', ?2, 'audio_master', ?3)")
          .bind_all("f" + id, master_paths[static_cast<std::size_t>(i)], now)
          .run();
      conn.prepare("INSERT INTO tracks (id, project_id, title, track_number, master_file_id, album, year, "
                   "created_date, modified_date) VALUES (?1, 'p', ?2, ?3, ?4, 'Bench', 2024, ?5, ?5)")
          .bind_all(id, "Track " + std::to_string(i + 1), i + 1, "f" + id, now)
          .run();
    }
    add_release(conn, "r", "Bench Release", track_count,
                "('f1', 'r', 'flac', NULL, 24, NULL, 0, NULL), ('f2', 'r', 'mp3', 320, NULL, NULL, 1, -14.0), "
                "('f3', 'r', 'aac', 256, NULL, NULL, 0, NULL)");
    add_release(conn, "n", "Normalised Release", track_count,
                "('n1', 'n', 'flac', NULL, 24, NULL, 1, -16.0), ('n2', 'n', 'mp3', 320, NULL, NULL, 1, -14.0), "
                "('n3', 'n', 'aac', 256, NULL, NULL, 1, -14.0)");
  }

  CommandRegistry registry;
  exporting::register_export_commands(registry);
  WaitingApp app;
  TaskPool pool(2);
  Dispatcher dispatcher(registry, state, app, pool);
  std::size_t builds = 0;

  // Times one release's build beside its script, pair by pair, the outputs checked after each.
  const auto compare = [&](const std::string& release_id, const std::string& release_name, const auto& transform) {
    std::vector<exporting::ExportTrack> tracks;
    std::vector<exporting::ReleaseFormatInput> formats;
    {
      auto guard = state.db->lock();
      tracks = exporting::read_export_tracks((*guard)->conn, release_id);
      formats = exporting::read_export_formats((*guard)->conn, release_id);
    }
    const fs::path release_folder = root / "library" / "projects" / "bench" / "exports" / release_name;
    const fs::path script_folder = root / ("script-" + release_id);
    const fs::path script_path = root / ("commands-" + release_id + ".sh");
    write_script(script_path, script_folder, tracks, formats, transform);
    const auto build = [&] {
      fs::remove_all(release_folder);
      const auto start = Clock::now();
      dispatcher.dispatch("build_release", Json{{"releaseId", release_id}}, [](Reply reply) {
        check(reply.ok, "build_release failed: " + reply.body);
      });
      const Json last = app.wait_for(++builds);
      const double took = seconds_since(start);
      check(last["status"] == "done", "the build failed: " + last.dump());
      return took;
    };
    const auto run_script = [&] {
      fs::remove_all(script_folder);
      const auto start = Clock::now();
      const auto ran = run_process("bash", {script_path.string()});
      const double took = seconds_since(start);
      check(ran.succeeded(), "the script failed: " + ran.standard_error);
      return took;
    };
    bench::PairStats stats;
    for (int pair = 0; pair < pairs; ++pair) {
      double ours = 0, theirs = 0;
      bench::in_turn(pair, [&] { ours = build(); }, [&] { theirs = run_script(); });
      stats.add(ours, theirs);
      check_same_outputs(release_folder, script_folder);
    }
    std::printf("every pair: the same %zu files, equal streams, tags and decoded audio\n",
                files_under(release_folder).size());
    return stats;
  };

  std::printf("%d tracks x %d s x 3 formats (flac, mp3 normalised, aac)\n", track_count, seconds);
  compare("r", "Bench Release", [](std::vector<std::string> args) { return args; })
      .print("build_release, call to the last job_updated", "shell script of the same ffmpeg commands", "s");
  std::printf("\n%d tracks x %d s x 3 formats, every one normalised\n", track_count, seconds);
  compare("n", "Normalised Release", plain_conversion)
      .print("build_release with the level reached measured", "shell script of the plain normalising commands", "s");
  fs::remove_all(root);
  return 0;
}
