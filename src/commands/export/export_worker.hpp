#pragma once
// The background worker of a release build: converts every track into every
// format, reports each step as an event and finishes the job row.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "commands/export/export_records.hpp"
#include "contract/app_handle.hpp"
#include "database/sqlite.hpp"

namespace nubo::exporting {

// "{release} - {label}" of the cleaned names, or the cleaned release name alone
// when the label is absent or empty.
std::string release_folder_name(const std::string& release_name, const std::optional<std::string>& version_label);

// "{number:02} - {cleaned title}"; the number is the track's own, else position + 1.
std::string track_base_name(const ExportTrack& track, std::size_t position);

// What the worker writes into the job row at the end.
struct JobOutcome {
  std::string status;  // "done" or "error"
  std::string progress_json;
  std::string output_json;
  std::string errors_json;
  std::string completed_date;
};

// Pauses between attempts at the final job update.
struct RetryPlan {
  std::vector<std::chrono::milliseconds> pauses;
  // How long each attempt waits for another connection's lock.
  std::chrono::milliseconds busy_timeout = db::kDefaultBusyTimeout;
};
RetryPlan default_retry_plan();

// Writes the outcome on a connection of its own to an existing database file,
// retrying after a failure; when every attempt fails, one line goes to
// standard error. Returns whether the row was written.
bool record_job_outcome(const std::filesystem::path& db_path, const std::string& job_id, const JobOutcome& outcome,
                        const RetryPlan& plan = default_retry_plan());

// Runs the whole job on the calling thread and returns when it has ended.
// `app` must outlive the call.
void run_export_job(AppHandle& app, ExportJob job);

}  // namespace nubo::exporting
