/*
 * Describes how a Task maps to the tasks table: a list of columns paired with members, and a table
 * entry that adds the alias and joins. Inserts, updates, deletes, reads and JSON replies in the
 * task code all go through this one description.
 */
#include "commands/tasks/task_record.hpp"

namespace nubo {

namespace {

using db::FieldRule;

// The four joined names carry their own select expression, whose aliases p, a, c and v must match
// the joins in kTaskTable.
constexpr db::Field<Task> kTaskFields[] = {
    {"id", &Task::id},
    {"title", &Task::title},
    {"description", &Task::description},
    {"status", &Task::status},
    {"priority", &Task::priority},
    {"task_type", &Task::task_type},
    {"assigned_to", &Task::assigned_to},
    {"due_date", &Task::due_date},
    {"completed_date", &Task::completed_date},
    {"order_index", &Task::order_index},
    {"created_date", &Task::created_date},
    {"modified_date", &Task::modified_date},
    {"created_by", &Task::created_by},
    {"modified_by", &Task::modified_by},
    {"project_id", &Task::project_id},
    {"project_name", &Task::project_name, "p.name AS project_name", FieldRule::KeyLast},
    {"artist_id", &Task::artist_id},
    {"artist_name", &Task::artist_name, "a.name AS artist_name", FieldRule::KeyLast},
    {"contact_id", &Task::contact_id},
    {"contact_name", &Task::contact_name, "c.name AS contact_name", FieldRule::KeyLast},
    {"vendor_id", &Task::vendor_id},
    {"vendor_name", &Task::vendor_name, "v.name AS vendor_name", FieldRule::KeyLast},
};

}  // namespace

// Left joins keep a task whose link is null or points to no row; its name then reads as null. The
// header's extern declaration gives this constant external linkage, which constexpr alone would
// not.
constexpr db::RecordTable<Task> kTaskTable{"tasks", kTaskFields, "t",
                                           "LEFT JOIN projects p ON t.project_id = p.id "
                                           "LEFT JOIN artists a ON t.artist_id = a.id "
                                           "LEFT JOIN contacts c ON t.contact_id = c.id "
                                           "LEFT JOIN vendors v ON t.vendor_id = v.id"};

}  // namespace nubo
