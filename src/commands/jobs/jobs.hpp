#pragma once
// The job history: one row per release build, listed, deleted, cleared and
// written out as CSV or JSON.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contract/command.hpp"
#include "core/json_read.hpp"
#include "database/record_table.hpp"

namespace nubo::jobs {

struct Job {
  std::string id;
  std::string job_type;
  std::string label;
  std::string status;
  std::optional<std::string> progress_json;  // stored JSON text, passed on unparsed
  std::optional<std::string> output_paths;
  std::optional<std::string> errors;
  std::string started_date;
  std::optional<std::string> completed_date;
};

// The job columns in field order; the reply object has them as keys, null
// for an absent value.
extern const db::RecordTable<Job> kJobTable;

// Every job, newest start first.
std::vector<Job> get_jobs(db::Connection& conn);
// Deletes one job, running or not.
void delete_job(db::Connection& conn, const std::string& id);
// Deletes every job that is not running.
void clear_jobs(db::Connection& conn);

// The text in double quotes, inner quotes doubled.
std::string quote_csv_field(std::string_view text);
// The header line and one line per job, each ending in a line feed.
std::string jobs_csv_text(const std::vector<Job>& jobs);
// One object per job with sorted keys and the stored lists parsed.
nlohmann::json export_jobs_json_objects(const std::vector<Job>& jobs);
// The objects as JSON indented by two spaces, without a final line feed.
std::string jobs_json_text(const std::vector<Job>& jobs);

// Writes `text` to `path` in one go, creating or replacing the file; the error
// is the operating system's text alone, but for a path outside the user's
// reach, a link, or one of Nubo's own files, which are named with the remedy.
void write_export_file(const std::filesystem::path& path, std::string_view text);

// Adds the five job commands to the table.
void register_jobs_commands(CommandRegistry& registry);

}  // namespace nubo::jobs
