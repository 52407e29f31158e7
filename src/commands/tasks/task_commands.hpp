#pragma once
// The task commands: list, read one, create, update, delete.

#include <optional>
#include <string>
#include <vector>

#include "commands/tasks/task_record.hpp"
#include "contract/command.hpp"

namespace nubo {

// The links a task may hold, also the filters of the task list.
struct TaskLinks {
  std::optional<std::string> project_id;
  std::optional<std::string> artist_id;
  std::optional<std::string> contact_id;
  std::optional<std::string> vendor_id;
};

// Tasks holding every given link, newest created_date first, with link names.
std::vector<Task> list_tasks(db::Connection& conn, const TaskLinks& filters);
// One task read like a row of the list; "Query returned no rows" when absent.
Task read_task(db::Connection& conn, const std::string& id);
// Inserts a task, its other fields taken from `fields`, and answers it as
// built in memory (link names null).
Task insert_task(db::Connection& conn, const std::string& title, const Task& fields);
// Changes the given fields; a given status also stamps completed_date when it
// is "complete" and clears it otherwise. With nothing given no statement runs.
void update_task_fields(db::Connection& conn, const std::string& id, db::Changes<Task> changes,
                        const std::optional<std::string>& status);
// Deletes by id.
void delete_task_row(db::Connection& conn, const std::string& id);

// get_tasks, get_task, create_task, update_task, delete_task.
void register_tasks_commands(CommandRegistry& registry);

}  // namespace nubo
