/*
 * Binds the job functions to their command names. Each handler reads its arguments first, then
 * enters the database, and the exports finish building their text before any file is opened.
 */
#include "commands/jobs/jobs.hpp"

namespace nubo::jobs {

namespace {

// Returns the jobs by value, so callers format and write them with the database access already
// over.
std::vector<Job> read_jobs(AppState& state) {
  return read_database(state, [](db::DatabaseHandle& handle) { return get_jobs(handle.conn); });
}

}  // namespace

void register_jobs_commands(CommandRegistry& registry) {
  // The only handler here marked Lane::Beside; the others delete rows or write a file.
  registry.add({"get_jobs", {}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  return db::records_json(read_jobs(call.state), kJobTable);
                }, Lane::Beside});
  registry.add({"delete_job", {"id"}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  const auto id = call.args.text("id");
                  with_database(call.state, [&](db::DatabaseHandle& handle) { delete_job(handle.conn, id); });
                  return Json();
                }});
  registry.add({"clear_jobs", {}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  with_database(call.state, [](db::DatabaseHandle& handle) { clear_jobs(handle.conn); });
                  return Json();
                }});
  // The exports write their file after the lock is released.
  registry.add({"export_jobs_csv", {"path"}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  const auto path = call.args.text("path");
                  write_export_file(path, jobs_csv_text(read_jobs(call.state)));
                  return Json();
                }});
  registry.add({"export_jobs_json", {"path"}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  const auto path = call.args.text("path");
                  // The argument is evaluated before write_export_file starts, so a failed read or
                  // a label that cannot be dumped leaves an existing file at the path untouched.
                  write_export_file(path, jobs_json_text(read_jobs(call.state)));
                  return Json();
                }});
}

}  // namespace nubo::jobs
