#include "commands/jobs/jobs.hpp"

#include "core/errors.hpp"
#include "core/file_io.hpp"
#include "core/json_optional.hpp"

namespace nubo::jobs {

namespace {

constexpr const char* kSelectJobs =
    "SELECT id, job_type, label, status, progress_json, output_paths, errors, started_date, completed_date "
    "FROM jobs ORDER BY started_date DESC";

// A stored list: any JSON document is kept as parsed; null or unparsable text
// becomes an empty array.
nlohmann::json parsed_list(const std::optional<std::string>& stored) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (!stored || std::string_view(*stored).substr(0, 3) == kByteOrderMark) return nlohmann::json::array();
  nlohmann::json parsed = nlohmann::json::parse(*stored, nullptr, false);
  return parsed.is_discarded() ? nlohmann::json::array() : parsed;
}

}  // namespace

Job job_from_row(const db::Statement& row) {
  return Job{row.text(0),          row.text(1),          row.text(2),
             row.text(3),          row.optional_text(4), row.optional_text(5),
             row.optional_text(6), row.text(7),          row.optional_text(8)};
}

Json to_json(const Job& job) {
  Json out = Json::object();
  out["id"] = job.id;
  out["job_type"] = job.job_type;
  out["label"] = job.label;
  out["status"] = job.status;
  out["progress_json"] = json_or_null(job.progress_json);
  out["output_paths"] = json_or_null(job.output_paths);
  out["errors"] = json_or_null(job.errors);
  out["started_date"] = job.started_date;
  out["completed_date"] = json_or_null(job.completed_date);
  return out;
}

std::vector<Job> get_jobs(db::Connection& conn) {
  db::Statement select = conn.prepare(kSelectJobs);
  std::vector<Job> jobs;
  while (select.step()) jobs.push_back(job_from_row(select));
  return jobs;
}

void delete_job(db::Connection& conn, const std::string& id) {
  conn.prepare("DELETE FROM jobs WHERE id = ?1").bind(1, id).run();
}

void clear_jobs(db::Connection& conn) { conn.prepare("DELETE FROM jobs WHERE status != 'running'").run(); }

std::string quote_csv_field(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string jobs_csv_text(const std::vector<Job>& jobs) {
  std::string out = "id,type,label,status,started,completed,output_paths,errors\n";
  for (const Job& job : jobs) {
    out += job.id + ',' + job.job_type + ',' + quote_csv_field(job.label) + ',' + job.status + ',' +
           job.started_date + ',' + job.completed_date.value_or("") + ',' +
           quote_csv_field(job.output_paths.value_or("[]")) + ',' + quote_csv_field(job.errors.value_or("[]")) +
           '\n';
  }
  return out;
}

nlohmann::json export_jobs_json_objects(const std::vector<Job>& jobs) {
  nlohmann::json list = nlohmann::json::array();
  for (const Job& job : jobs) {
    nlohmann::json object = nlohmann::json::object();  // keys kept sorted
    object["id"] = job.id;
    object["type"] = job.job_type;
    object["label"] = job.label;
    object["status"] = job.status;
    object["started"] = job.started_date;
    object["output_paths"] = parsed_list(job.output_paths);
    object["errors"] = parsed_list(job.errors);
    object["completed"] = job.completed_date ? nlohmann::json(*job.completed_date) : nlohmann::json();
    list.push_back(std::move(object));
  }
  return list;
}

std::string jobs_json_text(const std::vector<Job>& jobs) {
  try {
    return export_jobs_json_objects(jobs).dump(2);
  } catch (const nlohmann::json::exception& error) {
    throw CommandError(error.what());
  }
}

void write_export_file(const std::filesystem::path& path, std::string_view text) { write_whole_file(path, text); }

}  // namespace nubo::jobs
