/*
 * Converts a release track by track and format by format on the calling thread, then records how
 * the job ended. The worker first makes one folder per format; each run of ffmpeg then reports its
 * steps, which go to the page as events and are also kept for the job row. A failed run is
 * collected and not thrown, so the remaining runs go on. At the end the collected lists become one
 * outcome, written over a connection opened just for that, with retries, before the last summary
 * is emitted.
 */
#include "commands/export/export_worker.hpp"

#include <cstdio>
#include <exception>
#include <system_error>
#include <thread>

#include "commands/export/export_names.hpp"
#include "commands/export/ffmpeg_command.hpp"
#include "commands/jobs/jobs.hpp"
#include "core/clock.hpp"
#include "core/os_error.hpp"
#include "database/sqlite.hpp"

namespace nubo::exporting {

namespace fs = std::filesystem;

namespace {

// The lists that a job collects while it runs.
struct JobState {
  // One entry per report: a converted pair of track and format gives two, first "running" and then
  // its result, a skipped pair just one.
  std::vector<ExportProgress> progress;
  // Includes files with shortfalls, which have their entries in errors as well.
  std::vector<std::string> outputs;
  // A single entry here makes the whole job end as "error".
  std::vector<std::string> errors;
  // Counts tracks whose formats have all been tried, failed ones included. Skipped tracks are left
  // out, so a finished job can show fewer done than its total.
  std::size_t tracks_done = 0;
};

void emit_ignoring_failure(AppHandle& app, const char* event, const Json& payload) {
  try {
    app.emit(event, payload);
  } catch (const std::exception&) {
    // The page misses one update; the job row still gets the whole story.
  }
}

// A compact JSON array, or empty text when it cannot be written.
template <class Items, class ToJson>
std::string json_list_text(const Items& items, ToJson to_json_item) {
  // A list that can't be written costs only its own column; the status and the other lists are
  // still recorded.
  try {
    Json list = Json::array();
    for (const auto& item : items) list.push_back(to_json_item(item));
    return list.dump();
  } catch (const std::exception&) {
    return "";
  }
}

class Worker {
 public:
  Worker(AppHandle& app, ExportJob job) : app_(app), job_(std::move(job)) {}

  void run() {
    try {
      convert_all();
    } catch (const std::exception& error) {
      // Whatever stopped the loop, the job still ends and says why.
      state_.errors.push_back("Export stopped: " + std::string(error.what()));
    }
    // Skipping adds no error, so a release in which no track has a master file ends as "done".
    const std::string status = state_.errors.empty() ? "done" : "error";
    JobOutcome outcome{status,
                       json_list_text(state_.progress, [](const ExportProgress& p) { return to_json(p); }),
                       json_list_text(state_.outputs, [](const std::string& s) { return Json(s); }),
                       json_list_text(state_.errors, [](const std::string& s) { return Json(s); }),
                       now_rfc3339()};
    // Recorded before the summary goes out, so a page that reads the job on that event finds its
    // end in the row. If all tries fail, the event is still sent, after the last of them.
    record_job_outcome(job_.db_path, job_.job_id, outcome);
    emit_summary(status);
  }

 private:
  void convert_all() {
    // With the extension flac, track 3 "Dawn" of release "Night" labelled "Deluxe" lands in
    // exports/Night - Deluxe/flac/03 - Dawn.flac below the project's folder.
    const fs::path release_folder =
        fs::path(job_.folder_path) / "exports" / release_folder_name(job_.release_name, job_.version_label);
    std::vector<std::string> extensions;
    // Both lists get one entry per format in the order of job_.formats, because the index j is
    // used for all three later on.
    for (const ReleaseFormatInput& format : job_.formats) {
      extensions.push_back(codec_args_for_format(format).extension);
      folder_failures_.push_back(create_folder(release_folder / extensions.back()));
    }
    for (std::size_t i = 0; i < job_.tracks.size(); ++i) {
      const ExportTrack& track = job_.tracks[i];
      if (!track.master_file_path) {
        // One report per format, so that the history accounts for each pair of track and format
        // even when nothing was run.
        for (std::size_t j = 0; j < job_.formats.size(); ++j) {
          report(i, j, "skipped", std::string("No master file"), std::nullopt);
        }
        continue;
      }
      const std::string base_name = track_base_name(track, i);
      for (std::size_t j = 0; j < job_.formats.size(); ++j) {
        const std::string output = (release_folder / extensions[j] / (base_name + "." + extensions[j])).string();
        convert(i, j, output);
      }
      ++state_.tracks_done;
      emit_summary("running");
    }
  }

  // Empty when the folder is there; otherwise why it is not, which then
  // stands for every run of its format.
  static std::string create_folder(const fs::path& folder) {
    // The error_code overload reports a failure without throwing, so one bad folder doesn't stop
    // the other formats. A folder that already exists is no error.
    std::error_code error;
    fs::create_directories(folder, error);
    return error ? "Failed to create dir " + folder.string() + ": " + os_error_text(error) : std::string();
  }

  // What a failed run left is no export, and on a full disk it holds the
  // space that the job's own row needs.
  static void remove_failed_output(const std::string& output) {
    // The run's own failure is what gets reported, so a file that was never made or can't be
    // removed is passed over.
    std::error_code ignored;
    fs::remove(output, ignored);
  }

  void convert(std::size_t i, std::size_t j, const std::string& output) {
    const ExportTrack& track = job_.tracks[i];
    const ReleaseFormatInput& format = job_.formats[j];
    report(i, j, "running", std::nullopt, std::nullopt);
    // A folder that couldn't be made stands in for the run: its text becomes the failure and takes
    // the same path as a failed conversion. Reading master_file_path unchecked relies on
    // convert_all having passed over tracks without one.
    const RunOutcome outcome =
        folder_failures_[j].empty()
            ? run_ffmpeg(job_.ffmpeg_path, *track.master_file_path, output, format, track, i, job_.cover_path)
            : RunOutcome{folder_failures_[j], {}};
    const std::string error_prefix = track.title + " [" + format.format + "]: ";
    if (outcome.failure) {
      remove_failed_output(output);
      state_.errors.push_back(error_prefix + *outcome.failure);
      report(i, j, "error", *outcome.failure, std::nullopt);
      return;
    }
    state_.outputs.push_back(output);
    if (outcome.shortfalls.empty()) {
      report(i, j, "done", std::nullopt, output);
      return;
    }
    // The file is kept and listed, but the job must not read as delivered as asked.
    std::string message;
    // Shortfalls A and B add two errors to the job, each with the track's title and format in
    // front, while the page gets the single message "A; B".
    for (const std::string& shortfall : outcome.shortfalls) {
      state_.errors.push_back(error_prefix + shortfall);
      message += (message.empty() ? "" : "; ") + shortfall;
    }
    report(i, j, "error", message, output);
  }

  void report(std::size_t i, std::size_t j, const char* status, std::optional<std::string> message,
              std::optional<std::string> output_path) {
    ExportProgress progress{job_.job_id,
                            job_.release_id,
                            i,
                            job_.tracks.size(),
                            j,
                            job_.formats.size(),
                            job_.tracks[i].title,
                            job_.formats[j].format,
                            status,
                            std::move(message),
                            std::move(output_path)};
    // Emitted first, because the next line moves the record into the list.
    emit_ignoring_failure(app_, "export_progress", to_json(progress));
    state_.progress.push_back(std::move(progress));
  }

  void emit_summary(const std::string& status) {
    const ExportSummary summary{job_.job_id,       job_.release_id,    status,
                                state_.tracks_done, job_.tracks.size(), state_.errors};
    emit_ignoring_failure(app_, "job_updated", to_json(summary));
  }

  AppHandle& app_;
  ExportJob job_;
  JobState state_;
  std::vector<std::string> folder_failures_;
};

// Throws when the file can't be opened or written; record_job_outcome answers that with another
// try on a new connection.
void write_outcome(const fs::path& db_path, const std::string& job_id, const JobOutcome& outcome,
                   std::chrono::milliseconds busy_timeout) {
  // Never creates a file: a database that went away must not come back empty.
  db::Connection conn = db::Connection::open_existing(db_path, busy_timeout);
  db::Changes<jobs::Job> changes(jobs::kJobTable);
  changes.set(&jobs::Job::status, outcome.status);
  changes.set(&jobs::Job::progress_json, outcome.progress_json);
  changes.set(&jobs::Job::output_paths, outcome.output_json);
  changes.set(&jobs::Job::errors, outcome.errors_json);
  changes.set(&jobs::Job::completed_date, outcome.completed_date);
  changes.run(conn, job_id);
}

}  // namespace

std::string release_folder_name(const std::string& release_name, const std::optional<std::string>& version_label) {
  // The parts are cleaned one by one, so "A/B" with the label "Live" gives "A_B - Live". An empty
  // label counts as none, since cleaning would turn it into "_".
  std::string name = sanitize_export_filename(release_name);
  if (version_label && !version_label->empty()) name += " - " + sanitize_export_filename(*version_label);
  return name;
}

std::string track_base_name(const ExportTrack& track, std::size_t position) {
  // A track without a number takes its place in the release, counted from 1, so position 2 gives
  // 3. A stored number is used as it is, even 0.
  const long long number = track.track_number ? *track.track_number : static_cast<long long>(position) + 1;
  char digits[32];
  // Pads to at least two digits, so that names sort in track order up to 99: 7 becomes "07" and
  // 112 stays "112".
  std::snprintf(digits, sizeof digits, "%02lld", number);
  return std::string(digits) + " - " + sanitize_export_filename(track.title);
}

RetryPlan default_retry_plan() {
  using std::chrono::milliseconds;
  // Quick tries for a busy library, then every few seconds for five minutes:
  // a full disk may get space again, and the row must not stay running.
  RetryPlan plan{{milliseconds(250), milliseconds(1000), milliseconds(2000)}};
  constexpr int kSlowTries = 60;
  // Sixty pauses of 5 seconds make the five minutes. With the three quick ones that is 63 pauses
  // and so up to 64 tries, about 303 seconds of waiting besides the time spent in the tries
  // themselves.
  plan.pauses.insert(plan.pauses.end(), kSlowTries, milliseconds(5000));
  return plan;
}

bool record_job_outcome(const fs::path& db_path, const std::string& job_id, const JobOutcome& outcome,
                        const RetryPlan& plan) {
  std::string last_error;
  // One try more than there are pauses: the first comes without a wait, and a plan with no pauses
  // still tries once.
  for (std::size_t attempt = 0; attempt <= plan.pauses.size(); ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(plan.pauses[attempt - 1]);
    try {
      write_outcome(db_path, job_id, outcome, plan.busy_timeout);
      return true;
    } catch (const std::exception& error) {
      last_error = error.what();
    }
  }
  // Giving up is told by the log line and the return value, not by an exception; of all the tries,
  // only the last error is named.
  std::fprintf(stderr, "Failed to record the end of export job %s: %s\n", job_id.c_str(), last_error.c_str());
  return false;
}

// Returns only when the job's row is written or given up on, so the caller's thread is held for
// the whole export.
void run_export_job(AppHandle& app, ExportJob job) { Worker(app, std::move(job)).run(); }

}  // namespace nubo::exporting
