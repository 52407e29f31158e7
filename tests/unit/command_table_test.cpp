// The command table: every command the page may call, with its argument
// keys in reading order, the values the host injects and the thread it runs on.
// A missing, extra or misrouted command fails here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string_view>

#include "startup/registration.hpp"
#include "support/command_caller.hpp"

namespace nubo {
namespace {

namespace fs = std::filesystem;

// The rows as the page sees them: name, argument keys in reading order,
// injected values and thread. tests/unit/golden/commands.json holds them for
// the page's client tests too; after a deliberate change to the table, run
// this test once with NUBO_UPDATE_GOLDEN=1 to write the file again.
Json row_to_json(const CommandRow& row) {
  Json json = Json::object();
  json["name"] = row.name;
  json["keys"] = row.keys;
  json["injected"] = row.injected;
  json["thread"] = row.runs_on == RunsOn::TaskPool ? "task_pool" : "event_loop";
  return json;
}

Json registry_to_json(const CommandRegistry& registry) {
  Json rows = Json::array();
  for (const auto& [name, row] : registry.rows()) rows.push_back(row_to_json(row));
  return rows;
}

const fs::path& golden_path() {
  static const fs::path path = fs::path(NUBO_GOLDEN_DIR) / "commands.json";
  return path;
}

const Json& golden_rows() {
  static const Json rows = [] {
    std::ifstream in(golden_path(), std::ios::binary);
    return Json::parse(in);
  }();
  return rows;
}

// The first key whose absence is an error, for commands that have one.
const std::map<std::string, std::string>& first_required_keys() {
  static const std::map<std::string, std::string> keys = {
      {"save_config", "config"},
      {"complete_setup", "libraryPath"},
      {"init_database", "dbPath"},
      {"set_app_setting", "key"},
      {"save_tabs_state", "tabs"},
      {"open_file", "filePath"},
      {"get_project", "id"},
      {"create_project", "name"},
      {"update_project", "id"},
      {"delete_project", "id"},
      {"get_tracks", "projectId"},
      {"get_track", "id"},
      {"create_track", "input"},
      {"update_track", "input"},
      {"delete_track", "id"},
      {"reorder_tracks", "items"},
      {"get_master_file_info", "trackId"},
      {"get_project_files", "projectId"},
      {"add_project_file", "projectId"},
      {"set_project_cover", "projectId"},
      {"remove_project_file", "fileId"},
      {"verify_project_files", "projectId"},
      {"get_project_metadata", "projectId"},
      {"set_project_metadata", "projectId"},
      {"get_releases", "projectId"},
      {"get_release_detail", "releaseId"},
      {"create_release", "projectId"},
      {"update_release", "id"},
      {"set_release_tracks", "releaseId"},
      {"set_release_formats", "releaseId"},
      {"delete_release", "id"},
      {"toggle_release_starred", "id"},
      {"build_release", "releaseId"},
      {"delete_job", "id"},
      {"export_jobs_json", "path"},
      {"export_jobs_csv", "path"},
      {"get_artist", "id"},
      {"create_artist", "name"},
      {"update_artist", "id"},
      {"delete_artist", "id"},
      {"save_artist_image", "artistId"},
      {"get_contact", "id"},
      {"create_contact", "name"},
      {"update_contact", "id"},
      {"delete_contact", "id"},
      {"get_vendor", "id"},
      {"create_vendor", "name"},
      {"update_vendor", "id"},
      {"delete_vendor", "id"},
      {"create_task", "title"},
      {"update_task", "id"},
      {"delete_task", "id"},
      {"get_task", "id"},
  };
  return keys;
}

TEST(CommandTable, MatchesTheGoldenTableTheClientIsCheckedAgainst) {
  const Json registered = registry_to_json(build_command_registry());
  if (std::getenv("NUBO_UPDATE_GOLDEN") != nullptr) std::ofstream(golden_path(), std::ios::binary) << registered.dump(2) << "\n";
  ASSERT_TRUE(golden_rows().is_array());
  EXPECT_EQ(golden_rows().size(), 72u);
  std::set<std::string> expected, found;
  for (const auto& row : golden_rows()) expected.insert(row["name"].get<std::string>());
  for (const auto& row : registered) found.insert(row["name"].get<std::string>());
  std::vector<std::string> missing, extra;
  std::set_difference(expected.begin(), expected.end(), found.begin(), found.end(), std::back_inserter(missing));
  std::set_difference(found.begin(), found.end(), expected.begin(), expected.end(), std::back_inserter(extra));
  EXPECT_EQ(missing, std::vector<std::string>{});
  EXPECT_EQ(extra, std::vector<std::string>{});
  // Key order, injection and thread, row by row.
  for (const auto& row : registered) {
    const auto golden = std::find_if(golden_rows().begin(), golden_rows().end(),
                                     [&](const Json& candidate) { return candidate["name"] == row["name"]; });
    if (golden == golden_rows().end()) continue;  // reported above
    EXPECT_EQ(row, *golden) << row["name"];
  }
}

class CommandTableCalls : public ::testing::Test {
 protected:
  Reply call(const std::string& name, const Json& args) { return commands_.call(name, args); }

  testing::FakeHome home_;
  testing::CommandCaller commands_;
  const CommandRegistry registry_ = build_command_registry();
};

TEST_F(CommandTableCalls, BodiesReadTheirFirstKeyFirst) {
  for (const auto& row : golden_rows()) {
    const std::vector<std::string> keys = row["keys"];
    const std::string name = row["name"];
    if (keys.empty() || registry_.find(name) == nullptr) continue;
    // A number fits no argument, so the first key read is the one named.
    Json args = Json::object();
    for (const auto& key : keys) args[key] = 12345;
    const Reply reply = call(name, args);
    EXPECT_FALSE(reply.ok) << name;
    const std::string prefix = "invalid args `" + keys.front() + "` for command `" + name + "`: ";
    EXPECT_EQ(reply.body.rfind(prefix, 0), 0u) << name << ": " << reply.body;
  }
}

// A value of the kind an argument error asks for, so that reading moves on.
Json value_asked_for(const std::string& cause) {
  const auto asks = [&](std::string_view kind) {
    return cause.size() >= kind.size() && cause.compare(cause.size() - kind.size(), kind.size(), kind) == 0;
  };
  if (asks("expected a string")) return "";
  if (asks("expected a boolean")) return false;
  if (asks("expected a sequence")) return Json::array();
  if (cause.rfind("invalid value: integer", 0) == 0) return 0;
  return Json::object();
}

// The keys a database command's body reads, in the order it reads them: every
// key starts as a number, which no text, flag or list accepts, and each key
// named by an argument error gets a value of the kind asked for. With no
// library open, a body that has read every key stops at the database check.
std::vector<std::string> keys_in_reading_order(const std::string& name, const std::vector<std::string>& keys) {
  testing::CommandCaller caller;
  Json args = Json::object();
  for (const auto& key : keys) args[key] = 12345;
  std::vector<std::string> order;
  for (std::size_t attempt = 0; attempt <= 2 * keys.size(); ++attempt) {
    const Reply reply = caller.call(name, args);
    const std::string tail = "` for command `" + name + "`: ";
    if (reply.ok || reply.body.rfind("invalid args `", 0) != 0) break;
    const std::size_t key_end = reply.body.find(tail);
    if (key_end == std::string::npos) break;
    const std::string key = reply.body.substr(14, key_end - 14);
    const bool again = !order.empty() && order.back() == key;
    if (again && args[key] == value_asked_for(reply.body.substr(key_end + tail.size()))) break;  // a value check
    if (!again) order.push_back(key);
    args[key] = value_asked_for(reply.body.substr(key_end + tail.size()));
  }
  return order;
}

TEST_F(CommandTableCalls, DatabaseCommandsReadTheirKeysInTableOrder) {
  for (const auto& row : golden_rows()) {
    const std::vector<std::string> keys = row["keys"];
    const std::vector<std::string> injected = row["injected"];
    const std::string name = row["name"];
    if (keys.empty() || std::find(injected.begin(), injected.end(), "state") == injected.end()) continue;
    const std::vector<std::string> read = keys_in_reading_order(name, keys);
    ASSERT_FALSE(read.empty()) << name;
    // Keys that take a number are read unseen; the rest keep the table's order.
    std::vector<std::string> table_order;
    for (const auto& key : keys) {
      if (std::find(read.begin(), read.end(), key) != read.end()) table_order.push_back(key);
    }
    EXPECT_EQ(read, table_order) << name;
  }
}

TEST_F(CommandTableCalls, MissingRequiredKeysAreNamedBeforeAnyDatabaseCheck) {
  for (const auto& [name, key] : first_required_keys()) {
    if (registry_.find(name) == nullptr) continue;
    const Reply reply = call(name, Json::object());
    EXPECT_EQ(reply.body, "invalid args `" + key + "` for command `" + name + "`: command " + name +
                              " missing required key " + key)
        << name;
  }
}

TEST_F(CommandTableCalls, NearMissesAreNotCommands) {
  for (const std::string name : {"Get_projects", "get_projects ", "get_project_", "getProjects", "get_tasks2"}) {
    EXPECT_EQ(call(name, Json::object()).body, "Command " + name + " not found");
  }
}

}  // namespace
}  // namespace nubo
