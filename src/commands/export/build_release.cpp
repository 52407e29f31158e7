/*
 * Turns a build request into a running job. It reads the release, its tracks and its formats in
 * one database callback, enters the job in the running set, inserts its row, announces it and
 * starts a detached thread that owns the job data from then on. A missing release ends the request
 * in the first read, before anything is recorded. The entry in the running set moves into the
 * thread together with the job, so it lasts as long as the worker does.
 */
#include "commands/export/build_release.hpp"

#include <system_error>
#include <thread>

#include "commands/export/export_worker.hpp"
#include "commands/jobs/jobs.hpp"
#include "commands/settings/ffmpeg_location.hpp"
#include "core/clock.hpp"
#include "core/ids.hpp"
#include "database/record_table.hpp"

namespace nubo::exporting {

namespace {

// The inner join makes a release whose project row is gone read as missing, while a project
// without a cover still gives a header, with a null cover path.
constexpr const char* kHeaderQuery =
    "SELECT r.name, r.version_label, p.folder_path, f.file_path\n"
    "             FROM releases r\n"
    "             JOIN projects p ON p.id = r.project_id\n"
    "             LEFT JOIN files f ON f.id = p.cover_file_id\n"
    "             WHERE r.id = ?1";

// Every value comes from the release's tracks, their master files and artists.
constexpr db::Field<ExportTrack> kTrackFields[] = {
    {"id", &ExportTrack::id, "t.id"},
    {"title", &ExportTrack::title, "t.title"},
    {"track_number", &ExportTrack::track_number, "t.track_number"},
    {"master_file_path", &ExportTrack::master_file_path, "f.file_path"},
    {"artist", &ExportTrack::artist, "COALESCE(a.name, t.featuring_artists)"},
    {"album", &ExportTrack::album, "t.album"},
    {"genre", &ExportTrack::genre, "t.genre"},
    {"year", &ExportTrack::year, "t.year"},
    {"composer", &ExportTrack::composer, "t.composer"},
    {"isrc", &ExportTrack::isrc, "t.isrc"},
    {"copyright", &ExportTrack::copyright, "t.copyright"},
    {"explicit", &ExportTrack::explicit_, "t.explicit"},
    {"disc_number", &ExportTrack::disc_number, "t.disc_number"},
};

// The left joins keep tracks that have no master file or no artist row: the worker reports the
// former as skipped, and for the latter the featuring_artists text stands in.
constexpr db::RecordTable<ExportTrack> kTrackTable{"release_tracks", kTrackFields, "rt",
                                                   "JOIN tracks t ON t.id = rt.track_id "
                                                   "LEFT JOIN files f ON f.id = t.master_file_id "
                                                   "LEFT JOIN artists a ON a.id = t.primary_artist_id"};

// export_format_from_row reads these six columns by position, so a change of order here must be
// made there too.
constexpr const char* kFormatQuery =
    "SELECT format, bitrate, bit_depth, sample_rate, normalize, lufs_target\n"
    "             FROM release_formats WHERE release_id = ?1";

// The entry keeps the job out of the interrupted marking until the worker ends.
void export_thread_body(AppHandle& app, ExportJob job, db::RunningJobs::Entry /*running*/) {
  // An exception that leaves a thread's function ends the whole process, so it has to stop here.
  try {
    run_export_job(app, std::move(job));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "export worker ended early: %s\n", error.what());
  }
}

}  // namespace

ExportHeader export_header_from_row(db::Connection& conn, const std::string& release_id) {
  db::Statement select = conn.prepare(kHeaderQuery);
  select.bind(1, release_id);
  if (!select.step()) throw db::no_rows_error();
  return ExportHeader{select.text(0), select.optional_text(1), select.text(2), select.optional_text(3)};
}

db::Statement prepare_export_formats(db::Connection& conn) { return conn.prepare(kFormatQuery); }

ReleaseFormatInput export_format_from_row(const db::Statement& row) {
  // The normalize column is an integer, and every value but 0 counts as true.
  return ReleaseFormatInput{row.text(0),         row.optional_int32(1), row.optional_int32(2),
                            row.optional_int32(3), row.int32(4) != 0,   row.optional_real(5)};
}

std::vector<ExportTrack> read_export_tracks(db::Connection& conn, const std::string& release_id) {
  return db::select_records(conn, kTrackTable, "WHERE rt.release_id = ?1 ORDER BY rt.track_order ASC", release_id);
}

std::vector<ReleaseFormatInput> read_export_formats(db::Connection& conn, const std::string& release_id) {
  db::Statement select = prepare_export_formats(conn);
  select.bind(1, release_id);
  std::vector<ReleaseFormatInput> formats;
  while (select.step()) formats.push_back(export_format_from_row(select));
  return formats;
}

void insert_export_job(db::Connection& conn, const std::string& job_id, const std::string& label,
                       const std::string& started_date) {
  // The row starts without results; the worker's write_outcome later sets its status, progress,
  // output paths, errors and completion date.
  db::insert_record(conn, jobs::kJobTable,
                    jobs::Job{job_id, "export", label, "running", std::nullopt, std::nullopt, std::nullopt,
                              started_date, std::nullopt});
}

std::string export_job_label(const std::string& release_name) { return "Export: " + release_name; }

BuildReleaseResult build_release(AppState& state, AppHandle& app, const std::string& release_id) {
  ExportJob job;
  job.job_id = new_id();
  job.release_id = release_id;
  job.ffmpeg_path = settings::get_ffmpeg_path();

  with_database(state, [&](db::DatabaseHandle& handle) {
    // The worker opens its own connection from this path and doesn't use the slot, so the outcome
    // goes to this file even if another library is opened meanwhile.
    job.db_path = handle.path;
    ExportHeader header = export_header_from_row(handle.conn, release_id);
    job.release_name = std::move(header.name);
    job.version_label = std::move(header.version_label);
    job.folder_path = std::move(header.folder_path);
    job.cover_path = std::move(header.cover_path);
    job.tracks = read_export_tracks(handle.conn, release_id);
    job.formats = read_export_formats(handle.conn, release_id);
  });

  const std::string started_date = now_rfc3339();
  const std::string label = export_job_label(job.release_name);
  // Entered before the row is inserted: once a running row can be seen, the job is already in the
  // set that keeps it from being marked as interrupted.
  db::RunningJobs::Entry running = state.running_jobs->enter(job.job_id);
  with_database(state, [&](db::DatabaseHandle& handle) {
    insert_export_job(handle.conn, job.job_id, label, started_date);
  });

  // Emitted before the thread starts, so the summary with 0 tracks done goes out ahead of the
  // worker's own events.
  const ExportSummary first{job.job_id, release_id, "running", 0, job.tracks.size(), {}};
  try {
    app.emit("job_updated", to_json(first));
  } catch (const std::exception&) {
    // The page learns of the job from the worker's events instead.
  }

  // Takes its copy of the id now, because the next statement moves the job away.
  BuildReleaseResult result{job.job_id};
  try {
    // std::thread stores its own copies of the arguments, so std::ref is needed to pass the
    // caller's app itself. The job and the entry are moved in, and nothing joins the thread later.
    std::thread(export_thread_body, std::ref(app), std::move(job), std::move(running)).detach();
  } catch (const std::system_error& error) {
    throw FatalError("failed to spawn thread: " + std::string(error.what()));
  }
  return result;
}

void register_export_commands(CommandRegistry& registry) {
  registry.add({"build_release", {"releaseId"}, {"app", "state"}, RunsOn::TaskPool, [](Invocation& call) {
                  const auto release_id = call.args.text("releaseId");
                  return to_json(build_release(call.state, call.app, release_id));
                }});
}

}  // namespace nubo::exporting
