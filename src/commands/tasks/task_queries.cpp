// Reading tasks: the list with its link filters, and one task by id.

#include "commands/tasks/task_commands.hpp"

namespace nubo {

namespace {

// Each link id stands next to its joined name; task_from_row sorts them out.
constexpr const char* kTaskQuery = R"(
SELECT
    t.id,
    t.title,
    t.description,
    t.status,
    t.priority,
    t.task_type,
    t.assigned_to,
    t.due_date,
    t.completed_date,
    t.order_index,
    t.created_date,
    t.modified_date,
    t.created_by,
    t.modified_by,
    t.project_id,
    p.name        AS project_name,
    t.artist_id,
    a.name        AS artist_name,
    t.contact_id,
    c.name        AS contact_name,
    t.vendor_id,
    v.name        AS vendor_name
FROM tasks t
LEFT JOIN projects p ON t.project_id = p.id
LEFT JOIN artists  a ON t.artist_id  = a.id
LEFT JOIN contacts c ON t.contact_id = c.id
LEFT JOIN vendors  v ON t.vendor_id  = v.id
)";

}  // namespace

std::vector<Task> list_tasks(db::Connection& conn, const TaskLinks& filters) {
  std::string sql = std::string(kTaskQuery) + " WHERE 1=1";
  std::vector<const std::string*> parameters;
  const auto add_filter = [&](const char* condition, const std::optional<std::string>& value) {
    if (!value) return;
    sql += condition;
    parameters.push_back(&*value);
  };
  add_filter(" AND t.project_id = ?", filters.project_id);
  add_filter(" AND t.artist_id = ?", filters.artist_id);
  add_filter(" AND t.contact_id = ?", filters.contact_id);
  add_filter(" AND t.vendor_id = ?", filters.vendor_id);
  sql += " ORDER BY t.created_date DESC";

  db::Statement statement = conn.prepare(sql);
  int index = 0;
  for (const std::string* parameter : parameters) statement.bind(++index, *parameter);
  std::vector<Task> tasks;
  while (statement.step()) tasks.push_back(task_from_row(statement));
  return tasks;
}

Task read_task(db::Connection& conn, const std::string& id) {
  db::Statement statement = conn.prepare(std::string(kTaskQuery) + " WHERE t.id = ?1");
  statement.bind(1, id);
  if (!statement.step()) throw db::no_rows_error();
  return task_from_row(statement);
}

}  // namespace nubo
