#pragma once
// Starting a release build: read what the export needs, record a running job,
// announce it and hand it to a worker thread of its own.

#include <string>
#include <vector>

#include "commands/export/export_records.hpp"
#include "contract/app_handle.hpp"
#include "contract/app_state.hpp"
#include "contract/command.hpp"
#include "database/sqlite.hpp"

namespace nubo::exporting {

// The release's name and version label and its project's folder and cover.
struct ExportHeader {
  std::string name;
  std::optional<std::string> version_label;
  std::string folder_path;
  std::optional<std::string> cover_path;
};

// Reads the header of one release; "Query returned no rows" when there is none.
ExportHeader export_header_from_row(db::Connection& conn, const std::string& release_id);
// Prepares the format query.
db::Statement prepare_export_formats(db::Connection& conn);
// Maps one row of the format query.
ReleaseFormatInput export_format_from_row(const db::Statement& row);
// The release's tracks in release order.
std::vector<ExportTrack> read_export_tracks(db::Connection& conn, const std::string& release_id);
// The release's formats in stored order.
std::vector<ReleaseFormatInput> read_export_formats(db::Connection& conn, const std::string& release_id);
// Records a running export job.
void insert_export_job(db::Connection& conn, const std::string& job_id, const std::string& label,
                       const std::string& started_date);
// "Export: {name}".
std::string export_job_label(const std::string& release_name);

// Starts the build and replies at once with the new job's id; the conversions
// reach the page through events. `app` must outlive the worker.
BuildReleaseResult build_release(AppState& state, AppHandle& app, const std::string& release_id);

// Adds `build_release` to the table (on the task pool).
void register_export_commands(CommandRegistry& registry);

}  // namespace nubo::exporting
