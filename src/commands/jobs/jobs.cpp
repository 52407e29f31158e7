/*
 * Reads and deletes job rows through a field table, and turns a list of jobs into CSV or JSON
 * text. The text builders take jobs already read and touch neither database nor disk;
 * write_export_file takes finished text and knows nothing of jobs. That separation lets a caller
 * end its database access before it writes.
 */
#include "commands/jobs/jobs.hpp"

#include "core/errors.hpp"
#include "core/file_io.hpp"
#include "core/given_paths.hpp"
#include "core/own_files.hpp"

namespace nubo::jobs {

namespace {

// progress_json is read with the other columns, but neither export writes it.
constexpr db::Field<Job> kFields[] = {
    {"id", &Job::id},
    {"job_type", &Job::job_type},
    {"label", &Job::label},
    {"status", &Job::status},
    {"progress_json", &Job::progress_json},
    {"output_paths", &Job::output_paths},
    {"errors", &Job::errors},
    {"started_date", &Job::started_date},
    {"completed_date", &Job::completed_date},
};

// A stored list: any JSON document is kept as parsed; null or unparsable text
// becomes an empty array.
nlohmann::json parsed_list(const std::optional<std::string>& stored) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // The JSON parser would skip a byte order mark and accept the rest, so such text is turned away
  // here first. On text shorter than three bytes substr just returns what there is.
  if (!stored || std::string_view(*stored).substr(0, 3) == kByteOrderMark) return nlohmann::json::array();
  // With exceptions switched off, bad text comes back as a discarded value, so one damaged row
  // cannot stop an export.
  nlohmann::json parsed = nlohmann::json::parse(*stored, nullptr, false);
  return parsed.is_discarded() ? nlohmann::json::array() : parsed;
}

}  // namespace

constexpr db::RecordTable<Job> kJobTable{"jobs", kFields};

std::vector<Job> get_jobs(db::Connection& conn) {
  return db::select_records(conn, kJobTable, "ORDER BY started_date DESC");
}

void delete_job(db::Connection& conn, const std::string& id) {
  db::delete_record(conn, kJobTable, id);
}

void clear_jobs(db::Connection& conn) { conn.prepare("DELETE FROM jobs WHERE status != 'running'").run(); }

// The text a "b" becomes "a ""b""". Commas and line breaks need no change, since the outer quotes
// keep them within the field.
std::string quote_csv_field(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

// An absent list is written as "[]" and an absent completion date as an empty field, so each line
// keeps its eight columns.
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
    // Dumping throws on text that is not valid UTF-8, which a stored label could hold; the catch
    // turns that into a command error.
    return export_jobs_json_objects(jobs).dump(2);
  } catch (const nlohmann::json::exception& error) {
    throw CommandError(error.what());
  }
}

void write_export_file(const std::filesystem::path& path, std::string_view text) {
  // Both checks come before the write, so a refused path is left as it was.
  require_write_target(path);
  const std::string subject = "cannot write \"" + path.string() + "\": ";
  if (const std::optional<std::string> problem = own_file_problem(path)) throw CommandError(subject + *problem + ".");
  try {
    write_file_no_follow(path, text, false);
  } catch (const CommandError& error) {
    // A link alone says nothing of what to do; the system's texts stay as they are.
    if (std::string_view(error.what()) != kSymbolicLinkText) throw;
    throw CommandError(subject + kSymbolicLinkText + "; choose another file in the save dialog.");
  }
}

}  // namespace nubo::jobs
