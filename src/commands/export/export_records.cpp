/*
 * Writes the export records as JSON objects for the command's reply, the page's events and the job
 * row, where the progress list is made of the same objects as the events.
 */
#include "commands/export/export_records.hpp"

#include "core/json_write.hpp"

namespace nubo::exporting {

Json to_json(const BuildReleaseResult& result) {
  // The number given to the writer equals the count of keys added after it, in all three
  // functions; keep them in step.
  ObjectWriter out(1);
  out.add("job_id", result.job_id);
  return out.take();
}

Json to_json(const ExportProgress& progress) {
  ObjectWriter out(11);
  out.add("job_id", progress.job_id);
  out.add("release_id", progress.release_id);
  // Indexes count from 0: the first of 12 tracks has track_index 0 and track_total 12.
  out.add("track_index", Json(progress.track_index));
  out.add("track_total", Json(progress.track_total));
  out.add("format_index", Json(progress.format_index));
  out.add("format_total", Json(progress.format_total));
  out.add("track_title", progress.track_title);
  out.add("format", progress.format);
  out.add("status", progress.status);
  out.add("message", progress.message);
  out.add("output_path", progress.output_path);
  return out.take();
}

Json to_json(const ExportSummary& summary) {
  ObjectWriter out(6);
  out.add("job_id", summary.job_id);
  out.add("release_id", summary.release_id);
  out.add("status", summary.status);
  out.add("tracks_done", Json(summary.tracks_done));
  out.add("tracks_total", Json(summary.tracks_total));
  out.add("errors", Json(summary.errors));
  return out.take();
}

}  // namespace nubo::exporting
