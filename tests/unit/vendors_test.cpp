// Vendor commands through the dispatcher on a temporary library.

#include <gtest/gtest.h>

#include "support/address_book_fixture.hpp"

namespace nubo {
namespace {

using testing::AddressBookTest;

// Takes vendors through create, read, list, update and delete, mostly by comparing a command's
// answer with what a later get_vendor or get_vendors returns. Plain SQL sets up what the commands
// are not used for here: an old date, project service rows and unreadable columns. The delete test
// also follows the vendor's links into tasks and projects, and the last test closes the database
// before calling anything.
class VendorsTest : public AddressBookTest {
 protected:
  // The id is made by the command, so it has to be taken from the answer.
  std::string create_named(const std::string& name) {
    return ok("create_vendor", {{"name", name}, {"vendorType", "mastering"}})["id"].get<std::string>();
  }
};

TEST_F(VendorsTest, CreateAnswersTheRecordThatGetReadsBack) {
  // Arguments use camelCase keys and the record snake_case. Notes is left out and website is
  // passed as null; both must be stored as null.
  const Json created = ok("create_vendor", {{"name", "Cut Lab"},
                                            {"vendorType", ""},
                                            {"contactInfo", "desk@cutlab"},
                                            {"services", "mastering, vinyl"},
                                            {"website", nullptr}});
  std::vector<std::string> keys;
  // Collected in the order of the answer, so the comparison pins the order of the keys as well as
  // their names.
  for (const auto& [key, value] : created.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "vendor_type", "contact_info", "services", "notes",
                                            "website", "created_date", "modified_date", "created_by",
                                            "modified_by"}));
  EXPECT_EQ(created["vendor_type"], "");  // free text, an empty one too
  EXPECT_EQ(created["services"], "mastering, vinyl");
  EXPECT_TRUE(created["notes"].is_null());
  EXPECT_TRUE(created["website"].is_null());
  EXPECT_EQ(created["created_date"], created["modified_date"]);
  EXPECT_EQ(created["created_by"], "nubo");
  EXPECT_EQ(created["modified_by"], "nubo");
  EXPECT_EQ(ok("get_vendor", {{"id", created["id"]}}), created);
  EXPECT_EQ(error("get_vendor", {{"id", "missing"}}), "Query returned no rows");
}

TEST_F(VendorsTest, ListIsInByteOrderOfName) {
  EXPECT_EQ(ok("get_vendors"), Json::array());
  // Capitals have lower byte values than small letters, so "Zeta" comes before "artwork".
  for (const char* name : {"pressing", "Mastering", "Zeta", "artwork"}) create_named(name);
  std::vector<std::string> names;
  for (const Json& vendor : ok("get_vendors")) names.push_back(vendor["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"Mastering", "Zeta", "artwork", "pressing"}));
}

TEST_F(VendorsTest, UpdateSetsTheGivenFieldsOrNothing) {
  const std::string id = create_named("Cut Lab");
  // Moves the date far back so that the update's new date must differ, even if create and update
  // fall in the same instant. It has to happen before the snapshot is taken.
  sql("UPDATE vendors SET modified_date = '2000-01-01T00:00:00+00:00'");
  const Json before = ok("get_vendor", {{"id", id}});

  // A null counts as not given, so passing only nulls is the same as passing no field at all.
  EXPECT_EQ(error("update_vendor", {{"id", id}}), "No fields to update");
  EXPECT_EQ(error("update_vendor", {{"id", id}, {"name", nullptr}, {"website", nullptr}}), "No fields to update");
  // The refused update left the whole record alone, modified_date included.
  EXPECT_EQ(ok("get_vendor", {{"id", id}}), before);

  // An empty string is a value and is stored, unlike null. Success answers null, not the record,
  // so the result has to be read back.
  EXPECT_TRUE(ok("update_vendor", {{"id", id}, {"services", "stems"}, {"website", ""}}).is_null());
  Json after = ok("get_vendor", {{"id", id}});
  EXPECT_EQ(after["services"], "stems");
  EXPECT_EQ(after["website"], "");
  EXPECT_EQ(after["name"], "Cut Lab");
  EXPECT_NE(after["modified_date"], before["modified_date"]);
  EXPECT_EQ(after["created_date"], before["created_date"]);

  EXPECT_TRUE(ok("update_vendor", {{"id", id}, {"name", "Cut Lab 2"}, {"vendorType", "pressing"},
                                   {"contactInfo", "c"}, {"notes", "n"}})
                  .is_null());
  after = ok("get_vendor", {{"id", id}});
  EXPECT_EQ(after["name"], "Cut Lab 2");
  EXPECT_EQ(after["vendor_type"], "pressing");
  EXPECT_EQ(after["contact_info"], "c");
  EXPECT_EQ(after["notes"], "n");
  // Set by the first update and not named in the second, so it must survive.
  EXPECT_EQ(after["services"], "stems");

  // Updating an id that does not exist succeeds silently, whereas get_vendor reports an error for
  // one.
  EXPECT_TRUE(ok("update_vendor", {{"id", "missing"}, {"name", "X"}}).is_null());
}

TEST_F(VendorsTest, DeleteClearsTaskLinksAndRemovesProjectServices) {
  const std::string vendor = create_named("Cut Lab");
  const std::string project = insert_project("EP");
  // Two rows link the same vendor, project and service, so the delete has to remove more than one.
  sql("INSERT INTO project_vendors (id, project_id, vendor_id, service_type) VALUES ('pv1', '" + project +
      "', '" + vendor + "', 'mastering'), ('pv2', '" + project + "', '" + vendor + "', 'mastering')");
  ok("create_task", {{"title", "Send masters"}, {"vendorId", vendor}, {"projectId", project}});

  EXPECT_TRUE(ok("delete_vendor", {{"id", vendor}}).is_null());
  // The second delete finds no vendor and still succeeds.
  EXPECT_TRUE(ok("delete_vendor", {{"id", vendor}}).is_null());

  // The service rows disappear with the vendor, but the task stays: it loses only its vendor link
  // and keeps its project.
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM project_vendors"), 0);
  const Json listed = ok("get_tasks");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_TRUE(listed[0]["vendor_id"].is_null());
  EXPECT_TRUE(listed[0]["vendor_name"].is_null());
  EXPECT_EQ(listed[0]["project_name"], "EP");
}

TEST_F(VendorsTest, UnreadableColumnsFailTheReadAndTheList) {
  const std::string id = create_named("Cut Lab");
  // Index 6 is the zero-based place of website in the record, after notes.
  sql("UPDATE vendors SET website = X'0102' WHERE id = '" + id + "'");
  EXPECT_EQ(error("get_vendor", {{"id", id}}), "Invalid column type Blob at index: 6, name: website");
  EXPECT_EQ(error("get_vendors"), "Invalid column type Blob at index: 6, name: website");
  // Clears the blob so that name is the only bad column left. C3 opens a two-byte UTF-8 character
  // whose second byte is missing, hence "incomplete" in the message.
  sql("UPDATE vendors SET website = NULL, name = CAST(X'C3' AS TEXT) WHERE id = '" + id + "'");
  EXPECT_EQ(error("get_vendor", {{"id", id}}),
            "Conversion error from type Text at index: 1, incomplete utf-8 byte sequence from index 0");
}

TEST_F(VendorsTest, EveryCommandNeedsAnOpenDatabase) {
  // The fixture starts with an open database, so it has to be closed before the calls.
  close_database();
  const std::pair<const char*, Json> calls[] = {
      {"get_vendors", Json::object()},
      {"get_vendor", {{"id", "x"}}},
      {"create_vendor", {{"name", "x"}, {"vendorType", "x"}}},
      {"update_vendor", {{"id", "x"}}},  // the database is tested before the fields
      {"delete_vendor", {{"id", "x"}}},
  };
  for (const auto& [name, args] : calls) EXPECT_EQ(error(name, args), "Database not initialized") << name;
}

}  // namespace
}  // namespace nubo
