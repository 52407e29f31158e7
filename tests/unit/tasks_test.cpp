// Task commands through the dispatcher on a temporary library: create, list
// with its link filters, read one, update (completion, links), delete.

#include <gtest/gtest.h>

#include "support/address_book_fixture.hpp"

namespace nubo {
namespace {

using testing::AddressBookTest;

// Error texts are compared whole, so these must match SQLite's wording exactly.
constexpr const char* kForeignKey = "FOREIGN KEY constraint failed";
// SQLite quotes the constraint's own expression here. Adding or reordering an allowed value in the
// schema changes the message, and this constant has to follow; the same goes for the two below.
constexpr const char* kPriorityCheck =
    "CHECK constraint failed: priority IN ('low', 'medium', 'high', 'urgent')";
constexpr const char* kStatusCheck =
    "CHECK constraint failed: status IN ('todo', 'in_progress', 'review', 'complete')";
constexpr const char* kTaskTypeCheck =
    "CHECK constraint failed: task_type IN ('recording', 'mixing', 'mastering', 'production', 'artwork', "
    "'distribution', 'marketing', 'admin', 'other')";

// Shorthands for the task commands. Creating, reading and listing go through the commands
// themselves; only age() writes to the table directly, as the tests need times that a command
// would not give.
class TasksTest : public AddressBookTest {
 protected:
  std::string create(const Json& args) { return ok("create_task", args)["id"].get<std::string>(); }
  Json task(const std::string& id) { return ok("get_task", {{"id", id}}); }
  // Keeps the order of the reply, so a comparison checks the sorting as well as the filter.
  std::vector<std::string> listed_titles(const Json& filters) {
    std::vector<std::string> titles;
    for (const Json& t : ok("get_tasks", filters)) titles.push_back(t["title"]);
    return titles;
  }
  // Sets the creation time to `created` but the modification time to kOld, so a later command that
  // stamps the row shows up as a value other than kOld. The texts go into the SQL unescaped and
  // must hold no single quote.
  void age(const std::string& id, const std::string& created) {
    sql("UPDATE tasks SET created_date = '" + created + "', modified_date = '" + kOld + "' WHERE id = '" + id + "'");
  }
};

TEST_F(TasksTest, CreateWithOnlyATitleTakesTheDefaults) {
  // The null priority must act like a missing one and take the default, not be stored as null.
  const Json created = ok("create_task", {{"title", "Mix single"}, {"priority", nullptr}});
  std::vector<std::string> keys;
  for (const auto& [key, value] : created.items()) keys.push_back(key);
  // The vectors compare element by element, so a key that is missing, added or merely moved fails
  // the test.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "title", "description", "status", "priority", "task_type",
                                            "assigned_to", "due_date", "completed_date", "order_index",
                                            "created_date", "modified_date", "created_by", "modified_by",
                                            "project_id", "artist_id", "contact_id", "vendor_id", "project_name",
                                            "artist_name", "contact_name", "vendor_name"}));
  EXPECT_EQ(created["status"], "todo");
  EXPECT_EQ(created["priority"], "medium");
  EXPECT_EQ(created["task_type"], "other");
  EXPECT_EQ(created["order_index"], 0);
  EXPECT_TRUE(created["order_index"].is_number());
  for (const char* key : {"description", "assigned_to", "due_date", "completed_date", "project_id", "artist_id",
                          "contact_id", "vendor_id", "project_name", "artist_name", "contact_name", "vendor_name"}) {
    EXPECT_TRUE(created[key].is_null()) << key;
  }
  // Both stamps must be the same text, which two separate clock readings would not ensure.
  EXPECT_EQ(created["created_date"], created["modified_date"]);
  EXPECT_EQ(created["created_by"], "nubo");
  EXPECT_EQ(created["modified_by"], "nubo");
  // What was stored reads back the same, through the list and the single read.
  EXPECT_EQ(task(created["id"]), created);
  EXPECT_EQ(ok("get_tasks"), Json::array({created}));
}

TEST_F(TasksTest, CreateKeepsGivenTextsAndLeavesLinkNamesToTheReads) {
  const std::string project = insert_project("Night Drive");
  const std::string artist = ok("create_artist", {{"name", "Ada"}})["id"];
  const Json created = ok("create_task", {{"title", "Artwork"},
                                          {"description", ""},
                                          {"priority", "urgent"},
                                          {"taskType", "artwork"},
                                          {"dueDate", "2025-03-01"},
                                          {"projectId", project},
                                          {"artistId", artist}});
  // An empty description is kept as text and not turned into null. The second read further down
  // checks that the table holds it that way too.
  EXPECT_EQ(created["description"], "");
  EXPECT_EQ(created["priority"], "urgent");
  EXPECT_EQ(created["task_type"], "artwork");
  EXPECT_EQ(created["due_date"], "2025-03-01");
  EXPECT_EQ(created["project_id"], project);
  EXPECT_TRUE(created["project_name"].is_null());  // built in memory, not read back
  // The names belong to the linked rows, so they show up once the task is read back from the
  // database.
  const Json stored = task(created["id"]);
  EXPECT_EQ(stored["project_name"], "Night Drive");
  EXPECT_EQ(stored["artist_name"], "Ada");
  EXPECT_EQ(stored["description"], "");
  EXPECT_EQ(ok("get_tasks")[0], stored);
}

TEST_F(TasksTest, CreateRefusesValuesTheTableRefuses) {
  struct Case {
    const char* description;
    Json args;
    const char* expected;
  };
  // Creating does not take an empty link as "no link": the empty project id reaches the foreign
  // key and fails. In an update the same empty text removes the link. The priority case shows that
  // the check is case-sensitive.
  const Case cases[] = {
      {"priority in another case", {{"title", "t"}, {"priority", "Medium"}}, kPriorityCheck},
      {"unknown task type", {{"title", "t"}, {"taskType", "cooking"}}, kTaskTypeCheck},
      {"empty project id", {{"title", "t"}, {"projectId", ""}}, kForeignKey},
      {"unknown artist id", {{"title", "t"}, {"artistId", "nobody"}}, kForeignKey},
      {"unknown contact id", {{"title", "t"}, {"contactId", "nobody"}}, kForeignKey},
      {"unknown vendor id", {{"title", "t"}, {"vendorId", "nobody"}}, kForeignKey},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error("create_task", c.args), c.expected) << c.description;
  }
  // This message names the argument rather than a constraint: a missing title is refused while the
  // arguments are read.
  EXPECT_EQ(error("create_task", {{"description", "no title"}}),
            "invalid args `title` for command `create_task`: command create_task missing required key title");
  // No refused call, whether stopped by a check, a foreign key or a missing argument, may leave a
  // row behind.
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM tasks"), 0);
}

TEST_F(TasksTest, ListFiltersByEveryGivenLinkNewestFirst) {
  const std::string project = insert_project("LP");
  const std::string other_project = insert_project("EP");
  const std::string artist = ok("create_artist", {{"name", "Ada"}})["id"];
  const std::string contact = ok("create_contact", {{"name", "Mara"}, {"contactType", "person"}})["id"];
  const std::string vendor = ok("create_vendor", {{"name", "Cut Lab"}, {"vendorType", "mastering"}})["id"];
  // The creation times do not follow the order of the calls: seconds 1, 3, 2, 4 and 0.5. A list
  // sorted by insertion, in either direction, would therefore fail the cases below.
  age(create({{"title", "project only"}, {"projectId", project}}), "2024-01-01T00:00:01+00:00");
  age(create({{"title", "project and artist"}, {"projectId", project}, {"artistId", artist}}),
      "2024-01-01T00:00:03+00:00");
  age(create({{"title", "contact"}, {"contactId", contact}}), "2024-01-01T00:00:02+00:00");
  age(create({{"title", "vendor"}, {"vendorId", vendor}, {"projectId", other_project}}),
      "2024-01-01T00:00:04+00:00");
  // Created last but the oldest by its stamp, so it has to come at the end of the list.
  age(create({{"title", "unlinked"}}), "2024-01-01T00:00:00.5+00:00");

  struct Case {
    const char* description;
    Json filters;
    std::vector<std::string> titles;
  };
  // Filters given together must all match: the project alone finds two tasks, and adding the
  // artist leaves one. A null filter is skipped, while an empty text is compared like any other id
  // and finds nothing.
  const Case cases[] = {
      {"no filter: all, newest first",
       Json::object(),
       {"vendor", "project and artist", "contact", "project only", "unlinked"}},
      {"nulls are no filter", {{"projectId", nullptr}, {"vendorId", nullptr}},
       {"vendor", "project and artist", "contact", "project only", "unlinked"}},
      {"project", {{"projectId", project}}, {"project and artist", "project only"}},
      {"artist", {{"artistId", artist}}, {"project and artist"}},
      {"contact", {{"contactId", contact}}, {"contact"}},
      {"vendor", {{"vendorId", vendor}}, {"vendor"}},
      {"project and artist together", {{"projectId", project}, {"artistId", artist}}, {"project and artist"}},
      {"links that no task holds together", {{"projectId", other_project}, {"artistId", artist}}, {}},
      {"empty text matches nothing", {{"projectId", ""}}, {}},
      {"unknown id matches nothing", {{"contactId", "nobody"}}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(listed_titles(c.filters), c.titles) << c.description;

  // This task has a vendor and a project but no artist. It must still be listed, with the missing
  // name as null, so the lookup of names may not drop tasks that lack a link.
  const Json listed = ok("get_tasks", {{"vendorId", vendor}});
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["vendor_name"], "Cut Lab");
  EXPECT_EQ(listed[0]["project_name"], "EP");
  EXPECT_TRUE(listed[0]["artist_name"].is_null());
  // A filter of the wrong type is an error; it is neither ignored nor converted to text.
  EXPECT_EQ(error("get_tasks", {{"projectId", 5}}),
            "invalid args `projectId` for command `get_tasks`: invalid type: integer `5`, expected a string");
}

TEST_F(TasksTest, GetTaskReadsOneRowLikeTheList) {
  const std::string contact = ok("create_contact", {{"name", "Mara"}, {"contactType", "person"}})["id"];
  const std::string id = create({{"title", "Call"}, {"contactId", contact}});
  // With a second row present, a read that ignored the id would return the wrong task for one of
  // the two.
  create({{"title", "Other"}});
  for (const Json& listed : ok("get_tasks")) EXPECT_EQ(task(listed["id"]), listed);
  EXPECT_EQ(task(id)["contact_name"], "Mara");
  // An empty id gets no special treatment; like an unknown one it simply matches no row.
  for (const char* missing : {"nobody", ""}) EXPECT_EQ(error("get_task", {{"id", missing}}), "Query returned no rows");
  EXPECT_EQ(error("get_task"), "invalid args `id` for command `get_task`: command get_task missing required key id");
}

TEST_F(TasksTest, CompletingStampsAndReopeningClearsTheCompletionTime) {
  const std::string id = create({{"title", "Master"}});
  // Without this the creation stamp could be too close to the update's stamp for the check against
  // kOld to mean anything.
  age(id, kOld);

  // An update answers null, not the changed row, so the tests read the task again after it.
  EXPECT_TRUE(ok("update_task", {{"id", id}, {"status", "complete"}}).is_null());
  Json t = task(id);
  EXPECT_EQ(t["status"], "complete");
  ASSERT_TRUE(t["completed_date"].is_string());
  // Completion and modification have to carry the same stamp, not two readings taken moments
  // apart.
  EXPECT_EQ(t["completed_date"], t["modified_date"]);
  EXPECT_NE(t["modified_date"], kOld);

  // An edit that sends the status again, or a drop into the same column, keeps the stamp.
  sql("UPDATE tasks SET completed_date = '" + std::string(kOld) + "'");
  // The completion time was just set to kOld by hand. If sending "complete" again stamped the task
  // anew, the value would differ from kOld.
  ok("update_task", {{"id", id}, {"status", "complete"}});
  EXPECT_EQ(task(id)["completed_date"], kOld);
  ok("update_task", {{"id", id}, {"status", "complete"}, {"title", "Master"}, {"description", "final"}});
  EXPECT_EQ(task(id)["completed_date"], kOld);

  // A call without a status leaves the stamp alone.
  const Json before_title = task(id);
  // The stamp is still kOld at this point, so both a fresh stamp and a cleared one would be
  // noticed.
  ok("update_task", {{"id", id}, {"title", "Master v2"}});
  EXPECT_EQ(task(id)["completed_date"], before_title["completed_date"]);

  for (const char* status : {"in_progress", "review", "todo"}) {
    ok("update_task", {{"id", id}, {"status", "complete"}});
    ok("update_task", {{"id", id}, {"status", status}});
    t = task(id);
    EXPECT_EQ(t["status"], status);
    EXPECT_TRUE(t["completed_date"].is_null()) << status;
  }

  // Only the exact lower-case text completes; "Complete" then fails the check.
  EXPECT_EQ(error("update_task", {{"id", id}, {"status", "Complete"}}), kStatusCheck);
  // The refused update left the status from the loop's last round in place.
  EXPECT_EQ(task(id)["status"], "todo");
}

TEST_F(TasksTest, UpdateSetsGivenFieldsAndRemovesEmptyLinks) {
  const std::string project = insert_project("LP");
  const std::string artist = ok("create_artist", {{"name", "Ada"}})["id"];
  const std::string id = create({{"title", "Mix"}, {"projectId", project}, {"artistId", artist}});
  // The modification time is now kOld, so the whole-row comparison below also catches an update
  // that only touches the stamp.
  age(id, kOld);
  const Json untouched = task(id);

  // Only the id: nothing runs, not even the time stamp.
  EXPECT_TRUE(ok("update_task", {{"id", id}}).is_null());
  // Nulls count as fields not given: the title stays, and so does the project link, which only an
  // empty text removes.
  EXPECT_TRUE(ok("update_task", {{"id", id}, {"title", nullptr}, {"projectId", nullptr}}).is_null());
  EXPECT_EQ(task(id), untouched);

  // Empty text means different things by field: the description is stored as "", while the project
  // link becomes null.
  ok("update_task", {{"id", id},
                     {"title", "Mix v2"},
                     {"description", ""},
                     {"priority", "high"},
                     {"taskType", "mixing"},
                     {"assignedTo", "Sam"},
                     {"dueDate", "2025-05-05"},
                     {"projectId", ""}});
  Json t = task(id);
  EXPECT_EQ(t["title"], "Mix v2");
  EXPECT_EQ(t["description"], "");
  EXPECT_EQ(t["priority"], "high");
  EXPECT_EQ(t["task_type"], "mixing");
  EXPECT_EQ(t["assigned_to"], "Sam");
  EXPECT_EQ(t["due_date"], "2025-05-05");
  EXPECT_TRUE(t["project_id"].is_null());
  EXPECT_TRUE(t["project_name"].is_null());
  EXPECT_EQ(t["artist_id"], artist);  // not given, not changed
  EXPECT_EQ(t["created_date"], untouched["created_date"]);
  // A real change moves the modification time, while the creation time checked above stays as it
  // was.
  EXPECT_NE(t["modified_date"], kOld);

  // Re-linking to another row.
  const std::string contact = ok("create_contact", {{"name", "Mara"}, {"contactType", "person"}})["id"];
  // One call can set one link and remove another; the two do not depend on each other.
  ok("update_task", {{"id", id}, {"contactId", contact}, {"artistId", ""}});
  t = task(id);
  EXPECT_EQ(t["contact_name"], "Mara");
  EXPECT_TRUE(t["artist_id"].is_null());

  // "Clear Date" sends an empty date: no date, not an empty one.
  ok("update_task", {{"id", id}, {"dueDate", ""}});
  EXPECT_TRUE(task(id)["due_date"].is_null());
}

TEST_F(TasksTest, AFailingUpdateChangesNothing) {
  const std::string id = create({{"title", "Mix"}});
  age(id, kOld);
  const Json before = task(id);
  struct Case {
    const char* description;
    Json changes;
    const char* expected;
  };
  // Two cases pair a valid change with a refused one. The valid title or priority must not be
  // stored on its own, so the fields of one call succeed or fail together. The single blank is not
  // empty, so it is tried as an id and fails the foreign key.
  const Case cases[] = {
      {"a blank is not an empty link", {{"projectId", " "}}, kForeignKey},
      {"unknown vendor", {{"vendorId", "nobody"}, {"title", "changed"}}, kForeignKey},
      {"valid priority with invalid type", {{"priority", "urgent"}, {"taskType", "cooking"}}, kTaskTypeCheck},
      {"unknown status", {{"status", "done"}}, kStatusCheck},
  };
  for (const Case& c : cases) {
    // The shared case holds only the changes; the id is added to a copy.
    Json args = c.changes;
    args["id"] = id;
    EXPECT_EQ(error("update_task", args), c.expected) << c.description;
    // Compares the whole row, including the modification time that age() set to kOld, so a failed
    // call may not stamp the task either.
    EXPECT_EQ(task(id), before) << c.description;
  }
  // An unknown id is no error for an update, unlike for get_task. The count below confirms that no
  // row was changed or created.
  EXPECT_TRUE(ok("update_task", {{"id", "nobody"}, {"title", "x"}}).is_null());
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM tasks WHERE title = 'x'"), 0);
}

TEST_F(TasksTest, DeletingTasksAndLinkedRows) {
  const std::string id = create({{"title", "Gone"}});
  const std::string kept = create({{"title", "Kept"}});
  EXPECT_TRUE(ok("delete_task", {{"id", id}}).is_null());
  // Deleting the same id again succeeds too, so a caller need not know whether the task still
  // exists.
  EXPECT_TRUE(ok("delete_task", {{"id", id}}).is_null());
  EXPECT_EQ(error("get_task", {{"id", id}}), "Query returned no rows");
  EXPECT_EQ(ok("get_tasks").size(), 1u);

  // A deleted project, artist, contact or vendor clears the link and keeps the task.
  const std::string project = insert_project("LP");
  const std::string artist = ok("create_artist", {{"name", "Ada"}})["id"];
  const std::string contact = ok("create_contact", {{"name", "Mara"}, {"contactType", "person"}})["id"];
  const std::string vendor = ok("create_vendor", {{"name", "Cut"}, {"vendorType", "x"}})["id"];
  // All four links are put on one task, so each deletion below must clear its own link and leave
  // the task in place.
  ok("update_task", {{"id", kept}, {"projectId", project}, {"artistId", artist}, {"contactId", contact},
                     {"vendorId", vendor}});
  sql("DELETE FROM projects WHERE id = '" + project + "'");
  ok("delete_artist", {{"id", artist}});
  ok("delete_contact", {{"id", contact}});
  ok("delete_vendor", {{"id", vendor}});
  const Json t = task(kept);
  // Both halves are checked: the stored id must be null, as well as the name looked up through it.
  for (const char* key : {"project_id", "artist_id", "contact_id", "vendor_id", "project_name", "artist_name",
                          "contact_name", "vendor_name"}) {
    EXPECT_TRUE(t[key].is_null()) << key;
  }
  // Filtering by the deleted artist's id gives an empty list, not an error.
  EXPECT_EQ(ok("get_tasks", {{"artistId", artist}}), Json::array());
}

TEST_F(TasksTest, UnreadableColumnsFailTheListAndTheSingleRead) {
  const std::string project = insert_project("LP");
  const std::string id = create({{"title", "t"}, {"projectId", project}});
  struct Case {
    const char* description;
    std::string statement;
    const char* expected;
  };
  // The index in a message is the column's place in the query, counted from 0, not the key's place
  // in the reply: project_name is the 19th key but is reported at 15. Changing the order of the
  // selected columns changes these texts. 4294967296 is 2^32, one more than even an unsigned
  // 32-bit number holds, and the byte FE never occurs in valid UTF-8.
  const Case cases[] = {
      {"order index beyond 32 bits", "UPDATE tasks SET order_index = 4294967296",
       "Integer 4294967296 out of range at index 9"},
      {"order index as text", "UPDATE tasks SET order_index = 'first'",
       "Invalid column type Text at index: 9, name: order_index"},
      {"joined name as a blob", "UPDATE projects SET name = X'00'",
       "Invalid column type Blob at index: 15, name: project_name"},
      {"description not UTF-8", "UPDATE tasks SET description = CAST(X'FE' AS TEXT)",
       "Conversion error from type Text at index: 2, invalid utf-8 sequence of 1 bytes from index 0"},
  };
  for (const Case& c : cases) {
    // The statements have no WHERE clause; the table holds a single task and a single project, so
    // they hit just those.
    sql(c.statement);
    EXPECT_EQ(error("get_tasks"), c.expected) << c.description;
    // The same text is expected from both reads, so the two queries must keep these columns at the
    // same positions.
    EXPECT_EQ(error("get_task", {{"id", id}}), c.expected) << c.description;
    // Undoes whichever column the case spoiled, so that the next case meets only its own damage;
    // the list is then read once more to prove it works again.
    sql("UPDATE tasks SET order_index = 0, description = NULL");
    sql("UPDATE projects SET name = 'LP'");
    EXPECT_EQ(ok("get_tasks").size(), 1u);
  }
}

TEST_F(TasksTest, EveryCommandNeedsAnOpenDatabase) {
  close_database();
  // The arguments are complete, so no call can fail for a missing one. The update gives only an
  // id, which on an open database changes nothing and succeeds; here it must still report the
  // closed database.
  const std::pair<const char*, Json> calls[] = {
      {"get_tasks", Json::object()},
      {"get_task", {{"id", "x"}}},
      {"create_task", {{"title", "x"}}},
      {"update_task", {{"id", "x"}}},
      {"delete_task", {{"id", "x"}}},
  };
  for (const auto& [name, args] : calls) EXPECT_EQ(error(name, args), "Database not initialized") << name;
}

}  // namespace
}  // namespace nubo
