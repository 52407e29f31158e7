// Reading tasks: the list with its link filters, and one task by id.

#include "commands/tasks/task_commands.hpp"

namespace nubo {

std::vector<Task> list_tasks(db::Connection& conn, const TaskLinks& filters) {
  // The always-true condition lets each filter append " AND ..." without knowing whether it is the
  // first.
  std::string sql = db::select_sql(kTaskTable) + " WHERE 1=1";
  std::vector<const std::string*> parameters;
  const auto add_filter = [&](const char* condition, const std::optional<std::string>& value) {
    if (!value) return;
    sql += condition;
    // Points into `filters`, which outlives the statement; the text is bound, never spliced into
    // the SQL.
    parameters.push_back(&*value);
  };
  add_filter(" AND t.project_id = ?", filters.project_id);
  add_filter(" AND t.artist_id = ?", filters.artist_id);
  add_filter(" AND t.contact_id = ?", filters.contact_id);
  add_filter(" AND t.vendor_id = ?", filters.vendor_id);
  sql += " ORDER BY t.created_date DESC";

  db::Statement statement = conn.prepare(sql);
  int index = 0;
  // Placeholders count from 1 in the order added: with only artist and vendor given, artist binds
  // to 1 and vendor to 2.
  for (const std::string* parameter : parameters) statement.bind(++index, *parameter);
  return db::read_records(statement, kTaskTable);
}

Task read_task(db::Connection& conn, const std::string& id) {
  return db::select_record(conn, kTaskTable, "WHERE t.id = ?1", id);
}

}  // namespace nubo
