/*
 * Creates, changes and deletes task rows, and registers the page's task commands, including the
 * two that read. Each database command reads its arguments first and then enters the database
 * through a callback, where the reply is also built if there is one. Reads go through
 * read_database and writes through with_database. Updates keep completed_date in step with status,
 * which is why status travels apart from the other changes until update_task_fields.
 */
#include "commands/tasks/task_commands.hpp"

#include "core/clock.hpp"

namespace nubo {

namespace {

TaskLinks read_links(const Args& args) {
  TaskLinks links;
  links.project_id = args.optional_text("projectId");
  links.artist_id = args.optional_text("artistId");
  links.contact_id = args.optional_text("contactId");
  links.vendor_id = args.optional_text("vendorId");
  return links;
}

// An update given an empty link id removes the link; a create stores it as given.
void give_links(db::Changes<Task>& fields, const TaskLinks& links, bool empty_removes) {
  // The member pointer lets one lambda serve all four links, so the choice between clearing and
  // storing is made in one place.
  const auto give = [&](std::optional<std::string> Task::*member, const std::optional<std::string>& id) {
    if (empty_removes) {
      db::give_clearing(fields, member, id);
    } else {
      fields.give(member, id);
    }
  };
  give(&Task::project_id, links.project_id);
  give(&Task::artist_id, links.artist_id);
  give(&Task::contact_id, links.contact_id);
  give(&Task::vendor_id, links.vendor_id);
}

}  // namespace

Task insert_task(db::Connection& conn, const std::string& title, const Task& fields) {
  Task task = fields;
  db::stamp_created(task, now_rfc3339());
  task.title = title;
  task.status = "todo";
  task.order_index = 0;
  db::insert_record(conn, kTaskTable, task);
  return task;
}

// No row reads as not complete: the update then changes nothing anyway.
bool is_complete(db::Connection& conn, const std::string& id) {
  db::Statement statement = conn.prepare("SELECT status FROM tasks WHERE id = ?1");
  statement.bind(1, id);
  // A null status is an empty optional, which differs from "complete" just as any other text does.
  return statement.step() && statement.optional_text(0) == std::optional<std::string>("complete");
}

void update_task_fields(db::Connection& conn, const std::string& id, db::Changes<Task> changes,
                        const std::optional<std::string>& status) {
  // One reading of the clock serves both completed_date and the update stamp, so a task completed
  // now carries the same time in both.
  const std::string now = now_rfc3339();
  if (status) {
    // Only the exact lower-case text completes; any other status reopens.
    // A task already complete keeps the time it was completed.
    if (*status != "complete") {
      // Setting nullopt is itself a change, one that writes null; leaving the field out would keep
      // the old time.
      changes.set(&Task::completed_date, std::nullopt);
    } else if (!is_complete(conn, id)) {
      changes.set(&Task::completed_date, now);
    }
    changes.set(&Task::status, *status);
  }
  db::update_stamped(conn, id, std::move(changes), now);
}

void delete_task_row(db::Connection& conn, const std::string& id) { db::delete_record(conn, kTaskTable, id); }

void register_tasks_commands(CommandRegistry& registry) {
  registry.add({"get_tasks",
                {"projectId", "artistId", "contactId", "vendorId"},
                {"state"},
                RunsOn::EventLoop,
                [](Invocation& call) {
                  const TaskLinks filters = read_links(call.args);
                  return read_database(call.state, [&](db::DatabaseHandle& h) {
                    return db::records_json(list_tasks(h.conn, filters), kTaskTable);
                  });
                }, Lane::Beside});
  registry.add({"get_task", {"id"}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  const std::string id = call.args.text("id");
                  return read_database(call.state, [&](db::DatabaseHandle& h) {
                    return db::record_json(read_task(h.conn, id), kTaskTable);
                  });
                }, Lane::Beside});
  registry.add({"create_task",
                {"title", "description", "priority", "taskType", "dueDate", "projectId", "artistId",
                 "contactId", "vendorId"},
                {"state"},
                RunsOn::EventLoop,
                [](Invocation& call) {
                  const std::string title = call.args.text("title");
                  // Used here only to gather values into a Task; the title goes separately to
                  // insert_task, which sets it last.
                  db::Changes<Task> fields(kTaskTable);
                  fields.give(&Task::description, call.args.optional_text("description"));
                  // The default stands in only for an absent argument; an empty text is kept as
                  // given.
                  fields.set(&Task::priority, call.args.optional_text("priority").value_or("medium"));
                  fields.set(&Task::task_type, call.args.optional_text("taskType").value_or("other"));
                  fields.give(&Task::due_date, call.args.optional_text("dueDate"));
                  give_links(fields, read_links(call.args), false);
                  return with_database(call.state, [&](db::DatabaseHandle& h) {
                    return db::record_json(insert_task(h.conn, title, fields.values()), kTaskTable);
                  });
                }});
  registry.add({"update_task",
                {"id", "title", "description", "status", "priority", "taskType", "assignedTo", "dueDate",
                 "projectId", "artistId", "contactId", "vendorId"},
                {"state"},
                RunsOn::EventLoop,
                [](Invocation& call) {
                  const std::string id = call.args.text("id");
                  db::Changes<Task> changes(kTaskTable);
                  changes.give(&Task::title, call.args.optional_text("title"));
                  changes.give(&Task::description, call.args.optional_text("description"));
                  // Held back from `changes` because update_task_fields must see it to decide
                  // about completed_date.
                  const std::optional<std::string> status = call.args.optional_text("status");
                  changes.give(&Task::priority, call.args.optional_text("priority"));
                  changes.give(&Task::task_type, call.args.optional_text("taskType"));
                  changes.give(&Task::assigned_to, call.args.optional_text("assignedTo"));
                  // An empty dueDate removes the date, as an empty id removes a link in
                  // give_links; the fields above go through plain give.
                  db::give_clearing(changes, &Task::due_date, call.args.optional_text("dueDate"));
                  give_links(changes, read_links(call.args), true);
                  with_database(call.state, [&](db::DatabaseHandle& h) {
                    // `changes` is passed by value, so the function adds its status fields to a
                    // copy.
                    update_task_fields(h.conn, id, changes, status);
                  });
                  return Json();
                }});
  registry.add({"delete_task", {"id"}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  const std::string id = call.args.text("id");
                  with_database(call.state, [&](db::DatabaseHandle& h) { delete_task_row(h.conn, id); });
                  return Json();
                }});
}

}  // namespace nubo
