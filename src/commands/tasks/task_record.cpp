#include "commands/tasks/task_record.hpp"

#include "core/json_optional.hpp"

namespace nubo {

Task task_from_row(const db::Statement& row) {
  Task task;
  task.id = row.text(0);
  task.title = row.text(1);
  task.description = row.optional_text(2);
  task.status = row.text(3);
  task.priority = row.text(4);
  task.task_type = row.text(5);
  task.assigned_to = row.optional_text(6);
  task.due_date = row.optional_text(7);
  task.completed_date = row.optional_text(8);
  task.order_index = row.int32(9);
  task.created_date = row.text(10);
  task.modified_date = row.text(11);
  task.created_by = row.text(12);
  task.modified_by = row.text(13);
  task.project_id = row.optional_text(14);
  task.project_name = row.optional_text(15);
  task.artist_id = row.optional_text(16);
  task.artist_name = row.optional_text(17);
  task.contact_id = row.optional_text(18);
  task.contact_name = row.optional_text(19);
  task.vendor_id = row.optional_text(20);
  task.vendor_name = row.optional_text(21);
  return task;
}

Json task_to_json(const Task& task) {
  Json json = Json::object();
  json["id"] = task.id;
  json["title"] = task.title;
  json["description"] = json_or_null(task.description);
  json["status"] = task.status;
  json["priority"] = task.priority;
  json["task_type"] = task.task_type;
  json["assigned_to"] = json_or_null(task.assigned_to);
  json["due_date"] = json_or_null(task.due_date);
  json["completed_date"] = json_or_null(task.completed_date);
  json["order_index"] = task.order_index;
  json["created_date"] = task.created_date;
  json["modified_date"] = task.modified_date;
  json["created_by"] = task.created_by;
  json["modified_by"] = task.modified_by;
  json["project_id"] = json_or_null(task.project_id);
  json["artist_id"] = json_or_null(task.artist_id);
  json["contact_id"] = json_or_null(task.contact_id);
  json["vendor_id"] = json_or_null(task.vendor_id);
  json["project_name"] = json_or_null(task.project_name);
  json["artist_name"] = json_or_null(task.artist_name);
  json["contact_name"] = json_or_null(task.contact_name);
  json["vendor_name"] = json_or_null(task.vendor_name);
  return json;
}

}  // namespace nubo
