#include "commands/tasks/task_commands.hpp"

#include "core/clock.hpp"
#include "core/ids.hpp"
#include "database/set_list.hpp"

namespace nubo {

namespace {

constexpr const char* kAuthor = "nubo";

constexpr const char* kInsertSql =
    "INSERT INTO tasks (id, title, description, priority, task_type,\n"
    "         due_date, created_date, modified_date, project_id, artist_id, contact_id, vendor_id)\n"
    "         VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7, ?8, ?9, ?10, ?11)";

// A given empty link id removes the link.
db::SqlValue link_value(const std::string& id) {
  if (id.empty()) return nullptr;
  return id;
}

void add_link(db::SetList& set, const char* fragment, const std::optional<std::string>& id) {
  if (id) set.add(fragment, link_value(*id));
}

TaskLinks read_links(const Args& args) {
  TaskLinks links;
  links.project_id = args.optional_text("projectId");
  links.artist_id = args.optional_text("artistId");
  links.contact_id = args.optional_text("contactId");
  links.vendor_id = args.optional_text("vendorId");
  return links;
}

Json tasks_to_json(const std::vector<Task>& tasks) {
  Json list = Json::array();
  for (const Task& task : tasks) list.push_back(task_to_json(task));
  return list;
}

}  // namespace

Task insert_task(db::Connection& conn, const std::string& title, const NewTaskFields& fields) {
  Task task;
  task.id = new_id();
  const std::string now = now_rfc3339();
  task.priority = fields.priority.value_or("medium");
  task.task_type = fields.task_type.value_or("other");
  const TaskLinks& links = fields.links;
  conn.prepare(kInsertSql)
      .bind_all(task.id, title, fields.description, task.priority, task.task_type, fields.due_date, now,
                links.project_id, links.artist_id, links.contact_id, links.vendor_id)
      .run();
  task.title = title;
  task.description = fields.description;
  task.status = "todo";
  task.due_date = fields.due_date;
  task.order_index = 0;
  task.created_date = now;
  task.modified_date = now;
  task.created_by = kAuthor;
  task.modified_by = kAuthor;
  task.project_id = links.project_id;
  task.artist_id = links.artist_id;
  task.contact_id = links.contact_id;
  task.vendor_id = links.vendor_id;
  return task;
}

void update_task_fields(db::Connection& conn, const std::string& id, const TaskChanges& changes) {
  const std::string now = now_rfc3339();
  db::SetList set;
  set.add_if_given("title = ?", changes.title);
  set.add_if_given("description = ?", changes.description);
  set.add_if_given("priority = ?", changes.priority);
  set.add_if_given("task_type = ?", changes.task_type);
  set.add_if_given("assigned_to = ?", changes.assigned_to);
  set.add_if_given("due_date = ?", changes.due_date);
  add_link(set, "project_id = ?", changes.links.project_id);
  add_link(set, "artist_id = ?", changes.links.artist_id);
  add_link(set, "contact_id = ?", changes.links.contact_id);
  add_link(set, "vendor_id = ?", changes.links.vendor_id);
  if (changes.status) {
    // Only the exact lower-case text completes; any other status reopens.
    if (*changes.status == "complete") {
      set.add("completed_date = ?", now);
    } else {
      set.add_fixed("completed_date = NULL");
    }
    set.add("status = ?", *changes.status);
  }
  if (set.empty()) return;
  set.add("modified_date = ?", now);
  set.run(conn, "UPDATE tasks SET {} WHERE id = ?", id);
}

void delete_task_row(db::Connection& conn, const std::string& id) {
  conn.prepare("DELETE FROM tasks WHERE id = ?1").bind(1, id).run();
}

void register_tasks_commands(CommandRegistry& registry) {
  registry.add({"get_tasks",
                {"projectId", "artistId", "contactId", "vendorId"},
                {"state"},
                RunsOn::EventLoop,
                [](Invocation& call) {
                  const TaskLinks filters = read_links(call.args);
                  return with_database(call.state, [&](db::DatabaseHandle& h) {
                    return tasks_to_json(list_tasks(h.conn, filters));
                  });
                }});
  registry.add({"get_task", {"id"}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  const std::string id = call.args.text("id");
                  return with_database(call.state, [&](db::DatabaseHandle& h) {
                    return task_to_json(read_task(h.conn, id));
                  });
                }});
  registry.add({"create_task",
                {"title", "description", "priority", "taskType", "dueDate", "projectId", "artistId",
                 "contactId", "vendorId"},
                {"state"},
                RunsOn::EventLoop,
                [](Invocation& call) {
                  const std::string title = call.args.text("title");
                  NewTaskFields fields;
                  fields.description = call.args.optional_text("description");
                  fields.priority = call.args.optional_text("priority");
                  fields.task_type = call.args.optional_text("taskType");
                  fields.due_date = call.args.optional_text("dueDate");
                  fields.links = read_links(call.args);
                  return with_database(call.state, [&](db::DatabaseHandle& h) {
                    return task_to_json(insert_task(h.conn, title, fields));
                  });
                }});
  registry.add({"update_task",
                {"id", "title", "description", "status", "priority", "taskType", "assignedTo", "dueDate",
                 "projectId", "artistId", "contactId", "vendorId"},
                {"state"},
                RunsOn::EventLoop,
                [](Invocation& call) {
                  const std::string id = call.args.text("id");
                  TaskChanges changes;
                  changes.title = call.args.optional_text("title");
                  changes.description = call.args.optional_text("description");
                  changes.status = call.args.optional_text("status");
                  changes.priority = call.args.optional_text("priority");
                  changes.task_type = call.args.optional_text("taskType");
                  changes.assigned_to = call.args.optional_text("assignedTo");
                  changes.due_date = call.args.optional_text("dueDate");
                  changes.links = read_links(call.args);
                  with_database(call.state, [&](db::DatabaseHandle& h) { update_task_fields(h.conn, id, changes); });
                  return Json();
                }});
  registry.add({"delete_task", {"id"}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  const std::string id = call.args.text("id");
                  with_database(call.state, [&](db::DatabaseHandle& h) { delete_task_row(h.conn, id); });
                  return Json();
                }});
}

}  // namespace nubo
