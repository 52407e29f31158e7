#include "commands/export/export_records.hpp"

#include "core/json_optional.hpp"

namespace nubo::exporting {

Json to_json(const BuildReleaseResult& result) {
  Json out = Json::object();
  out["job_id"] = result.job_id;
  return out;
}

Json to_json(const ExportProgress& progress) {
  Json out = Json::object();
  out["job_id"] = progress.job_id;
  out["release_id"] = progress.release_id;
  out["track_index"] = progress.track_index;
  out["track_total"] = progress.track_total;
  out["format_index"] = progress.format_index;
  out["format_total"] = progress.format_total;
  out["track_title"] = progress.track_title;
  out["format"] = progress.format;
  out["status"] = progress.status;
  out["message"] = json_or_null(progress.message);
  out["output_path"] = json_or_null(progress.output_path);
  return out;
}

Json to_json(const ExportSummary& summary) {
  Json out = Json::object();
  out["job_id"] = summary.job_id;
  out["release_id"] = summary.release_id;
  out["status"] = summary.status;
  out["tracks_done"] = summary.tracks_done;
  out["tracks_total"] = summary.tracks_total;
  out["errors"] = summary.errors;
  return out;
}

}  // namespace nubo::exporting
