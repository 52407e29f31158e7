#pragma once
// The records that pass between the start of a release build, its worker,
// the conversion and the job history, with their JSON forms.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "commands/releases/release_format_input.hpp"
#include "core/json_read.hpp"

namespace nubo::exporting {

using releases::ReleaseFormatInput;

struct BuildReleaseResult {
  std::string job_id;
};

// One track of a release as the export needs it, read once when the build starts.
struct ExportTrack {
  std::string id;
  std::string title;
  std::optional<std::int32_t> track_number;
  std::optional<std::string> master_file_path;
  std::optional<std::string> artist;
  std::optional<std::string> album;
  std::optional<std::string> genre;
  std::optional<std::int32_t> year;
  std::optional<std::string> composer;
  std::optional<std::string> isrc;
  std::optional<std::string> copyright;
  bool explicit_ = false;  // carried, not used by the conversion
  std::optional<std::int32_t> disc_number;
};

// Everything one build needs; moved into the worker, which owns it to the end.
struct ExportJob {
  std::string job_id;
  std::string release_id;
  std::string release_name;
  std::optional<std::string> version_label;
  std::string folder_path;
  std::optional<std::string> cover_path;
  std::vector<ReleaseFormatInput> formats;
  std::vector<ExportTrack> tracks;
  std::string ffmpeg_path;
  std::filesystem::path db_path;
};

// One step of one track in one format.
struct ExportProgress {
  std::string job_id;
  std::string release_id;
  std::size_t track_index = 0;
  std::size_t track_total = 0;
  std::size_t format_index = 0;
  std::size_t format_total = 0;
  std::string track_title;
  std::string format;
  std::string status;  // "running", "done", "error" or "skipped"
  std::optional<std::string> message;
  std::optional<std::string> output_path;
};

// The state of a job as a whole.
struct ExportSummary {
  std::string job_id;
  std::string release_id;
  std::string status;  // "running", then "done" or "error"
  std::size_t tracks_done = 0;
  std::size_t tracks_total = 0;
  std::vector<std::string> errors;
};

// JSON objects with the keys in field order, null for absent optionals.
Json to_json(const BuildReleaseResult& result);
Json to_json(const ExportProgress& progress);
Json to_json(const ExportSummary& summary);

}  // namespace nubo::exporting
