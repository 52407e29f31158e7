// Contact commands through the dispatcher on a temporary library.

#include <gtest/gtest.h>

#include "support/address_book_fixture.hpp"

namespace nubo {
namespace {

using testing::AddressBookTest;

// Compared as an exact string. SQLite names an unnamed CHECK by its expression text, so rewording
// the constraint in the schema, even its spacing, changes this message.
constexpr const char* kContactTypeCheck = "CHECK constraint failed: contact_type IN ('person', 'company')";

class ContactsTest : public AddressBookTest {
 protected:
  Json create(const Json& args) { return ok("create_contact", args); }
  // Gives only a name and a type the CHECK accepts, and returns the id alone for tests that go on
  // to change, link or delete the row.
  std::string create_named(const std::string& name) {
    return create({{"name", name}, {"contactType", "person"}})["id"].get<std::string>();
  }
};

TEST_F(ContactsTest, CreateAnswersTheRecordThatGetReadsBack) {
  // Three ways of giving no real text: email is empty, address is null, and notes is left out. The
  // first must be stored as given, while the other two both read back as null.
  const Json created = create({{"name", "Mara Lind"},
                               {"contactType", "company"},
                               {"email", ""},
                               {"phone", "+46 8 123"},
                               {"address", nullptr}});
  // The expected list is not alphabetical, so this holds only while Json keeps its keys in
  // insertion order. It fixes the order of the fields as well as their names.
  std::vector<std::string> keys;
  for (const auto& [key, value] : created.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "contact_type", "email", "phone", "address", "notes",
                                            "communication_history", "contracts", "payment_history",
                                            "created_date", "modified_date", "created_by", "modified_by"}));
  EXPECT_EQ(created["id"].get<std::string>().size(), 36u);
  EXPECT_EQ(created["contact_type"], "company");
  EXPECT_EQ(created["email"], "");  // an empty text is given, not absent
  EXPECT_TRUE(created["address"].is_null());
  EXPECT_TRUE(created["notes"].is_null());
  EXPECT_TRUE(created["communication_history"].is_null());
  // Holds reliably only when one clock reading fills both columns; two readings could differ.
  EXPECT_EQ(created["created_date"], created["modified_date"]);
  EXPECT_EQ(created["created_by"], "nubo");
  EXPECT_EQ(created["modified_by"], "nubo");

  EXPECT_EQ(ok("get_contact", {{"id", created["id"]}}), created);
  EXPECT_EQ(ok("get_contacts"), Json::array({created}));
}

TEST_F(ContactsTest, ListIsInByteOrderOfName) {
  EXPECT_EQ(ok("get_contacts"), Json::array());
  // The names go in unsorted, so insertion order would fail. Capitals have lower byte values than
  // small letters, which puts "Zed" before "abc"; a case-insensitive sort would put it last.
  for (const char* name : {"beta", "Alpha", "alpha", "Zed", "abc"}) create_named(name);
  std::vector<std::string> names;
  for (const Json& contact : ok("get_contacts")) names.push_back(contact["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Zed", "abc", "alpha", "beta"}));
}

TEST_F(ContactsTest, CreateRefusesAContactTypeOutsideTheCheck) {
  // A wrong capital, an unknown word and an empty text: the CHECK compares exactly, and an empty
  // type is not taken as absent.
  for (const char* type : {"Person", "band", ""}) {
    EXPECT_EQ(error("create_contact", {{"name", "X"}, {"contactType", type}}), kContactTypeCheck) << type;
  }
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM contacts"), 0);
}

TEST_F(ContactsTest, UpdateSetsOnlyTheGivenFieldsAndStampsTheTime) {
  // `changes` uses the argument keys, such as contactType, while `expected` uses the column names
  // of the reply, such as contact_type.
  struct Case {
    const char* description;
    Json changes;
    Json expected;  // fields that must read back so
  };
  // The cases run in order on one contact and build on each other. The last one expects email to
  // be "" because the case before it stored that, so reordering them breaks it.
  const Case cases[] = {
      {"one field", {{"email", "m@example.org"}}, {{"email", "m@example.org"}, {"name", "Mara"}}},
      {"several fields",
       {{"name", "Mara L."}, {"contactType", "company"}, {"phone", "1"}, {"address", "Street 1"}, {"notes", "n"}},
       {{"name", "Mara L."}, {"contact_type", "company"}, {"phone", "1"}, {"address", "Street 1"}, {"notes", "n"}}},
      {"empty text stays empty", {{"email", ""}}, {{"email", ""}}},
      {"null leaves the column", {{"email", nullptr}, {"notes", "kept"}}, {{"email", ""}, {"notes", "kept"}}},
  };
  const std::string id = create_named("Mara");
  for (const Case& c : cases) {
    // Backdated before each case, so a new stamp shows even when the update falls in the same
    // clock tick as the create.
    sql("UPDATE contacts SET modified_date = '2000-01-01T00:00:00+00:00' WHERE id = '" + id + "'");
    Json args = c.changes;
    args["id"] = id;
    EXPECT_TRUE(ok("update_contact", args).is_null()) << c.description;
    const Json contact = ok("get_contact", {{"id", id}});
    for (const auto& [key, value] : c.expected.items()) EXPECT_EQ(contact[key], value) << c.description << " " << key;
    EXPECT_NE(contact["modified_date"], "2000-01-01T00:00:00+00:00") << c.description;
    EXPECT_EQ(contact["created_by"], "nubo");
  }
}

TEST_F(ContactsTest, UpdateWithoutFieldsChangesNothing) {
  const std::string id = create_named("Mara");
  // With an old stamp in `before`, the comparisons below would also catch an update that changed
  // nothing but the time.
  sql("UPDATE contacts SET modified_date = '2000-01-01T00:00:00+00:00' WHERE id = '" + id + "'");
  const Json before = ok("get_contact", {{"id", id}});
  // Leaving a field out and passing null count the same, so a call with nothing but nulls has no
  // field to set.
  const Json no_fields[] = {
      {{"id", id}},
      {{"id", id}, {"name", nullptr}, {"contactType", nullptr}, {"email", nullptr}, {"phone", nullptr},
       {"address", nullptr}, {"notes", nullptr}},
  };
  for (const Json& args : no_fields) EXPECT_EQ(error("update_contact", args), "No fields to update");
  EXPECT_EQ(ok("get_contact", {{"id", id}}), before);

  // Here a field is given and the statement itself fails, which must leave the whole row as it
  // was, modified_date included.
  EXPECT_EQ(error("update_contact", {{"id", id}, {"contactType", "Company"}}), kContactTypeCheck);
  EXPECT_EQ(ok("get_contact", {{"id", id}}), before);
  // An id that names no contact is not an error.
  EXPECT_TRUE(ok("update_contact", {{"id", "missing"}, {"name", "X"}}).is_null());
}

TEST_F(ContactsTest, GetOfAMissingIdFindsNoRows) {
  // A row exists, so the error comes from the id and not from an empty table.
  create_named("Mara");
  for (const char* id : {"missing", ""}) EXPECT_EQ(error("get_contact", {{"id", id}}), "Query returned no rows");
}

TEST_F(ContactsTest, DeleteClearsTaskLinksAndRemovesProjectRoles) {
  const std::string contact = create_named("Mara");
  const std::string other = create_named("Olle");
  const std::string project = insert_project("Album");
  // Both contacts hold the same role on the same project, so a delete that matched by project or
  // role would take both rows. The count of 1 below shows that just one went.
  sql("INSERT INTO project_contacts (id, project_id, contact_id, role) VALUES ('pc1', '" + project + "', '" +
      contact + "', 'manager'), ('pc2', '" + project + "', '" + other + "', 'manager')");
  const Json task = ok("create_task", {{"title", "Call Mara"}, {"contactId", contact}});
  const std::string task_id = task["id"];
  // Backdated after the task is created, so that any stamp set by the delete would show.
  sql("UPDATE tasks SET modified_date = '2000-01-01T00:00:00+00:00'");

  EXPECT_TRUE(ok("delete_contact", {{"id", contact}}).is_null());
  EXPECT_TRUE(ok("delete_contact", {{"id", contact}}).is_null());  // twice is fine

  EXPECT_EQ(error("get_contact", {{"id", contact}}), "Query returned no rows");
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM project_contacts"), 1);
  const Json listed = ok("get_tasks");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["id"], task_id);
  EXPECT_TRUE(listed[0]["contact_id"].is_null());
  EXPECT_TRUE(listed[0]["contact_name"].is_null());
  EXPECT_EQ(listed[0]["modified_date"], "2000-01-01T00:00:00+00:00");  // the cascade does not stamp it
  EXPECT_EQ(ok("get_contacts").size(), 1u);
}

TEST_F(ContactsTest, UnreadableColumnsFailTheReadAndTheList) {
  struct Case {
    const char* description;
    const char* assignment;
    const char* expected;
  };
  // The index counts columns from zero in the order the record lists them: id is 0, contact_type
  // 2, phone 4, communication_history 7 and modified_by 13. In the last case 0x41 is a valid "A"
  // and 0xFF can never occur in UTF-8, so the error is at byte 1.
  const Case cases[] = {
      {"blob in an optional text", "communication_history = X'07'",
       "Invalid column type Blob at index: 7, name: communication_history"},
      {"blob in a required text", "contact_type = X'00'", "Invalid column type Blob at index: 2, name: contact_type"},
      {"blob in an author column", "modified_by = X'ff'",
       "Invalid column type Blob at index: 13, name: modified_by"},
      {"text that is not UTF-8", "phone = CAST(X'41FF' AS TEXT)",
       "Conversion error from type Text at index: 4, invalid utf-8 sequence of 1 bytes from index 1"},
  };
  for (const Case& c : cases) {
    const std::string id = create_named("Row");
    // Needed for the contact_type case, whose blob the CHECK would refuse. It is switched off
    // again right after the update, so that the connection goes back to enforcing its checks.
    sql("PRAGMA ignore_check_constraints = ON");
    sql(std::string("UPDATE contacts SET ") + c.assignment + " WHERE id = '" + id + "'");
    sql("PRAGMA ignore_check_constraints = OFF");
    EXPECT_EQ(error("get_contact", {{"id", id}}), c.expected) << c.description;
    // One unreadable row fails the whole list with the same error; it is not skipped.
    EXPECT_EQ(error("get_contacts"), c.expected) << c.description;
    // Clears the bad row, or the next case's list could stop at this one and report the wrong
    // column.
    sql("DELETE FROM contacts");
  }
}

TEST_F(ContactsTest, EveryCommandNeedsAnOpenDatabase) {
  close_database();
  // Required keys are filled in because a missing one is reported before the database is looked
  // at, which would hide the error expected here.
  const std::pair<const char*, Json> calls[] = {
      {"get_contacts", Json::object()},
      {"get_contact", {{"id", "x"}}},
      {"create_contact", {{"name", "x"}, {"contactType", "person"}}},
      {"update_contact", {{"id", "x"}}},  // the database is tested before the fields
      {"delete_contact", {{"id", "x"}}},
  };
  for (const auto& [name, args] : calls) EXPECT_EQ(error(name, args), "Database not initialized") << name;
}

}  // namespace
}  // namespace nubo
