// The command table: every command the page may call, with its argument
// keys in reading order, the values the host injects and the thread it runs on.
// A missing, extra or misrouted command fails here.

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <iterator>
#include <set>

#include "contract/dispatcher.hpp"
#include "core/task_pool.hpp"
#include "startup/registration.hpp"
#include "test_support.hpp"

namespace nubo {
namespace {

struct ExpectedRow {
  std::string name;
  std::vector<std::string> keys;
  std::vector<std::string> injected;
  RunsOn runs_on;
  std::string first_required_key;  // empty when every key is optional
};

const std::vector<ExpectedRow>& expected_rows() {
  static const std::vector<ExpectedRow> rows = {
      {"load_config", {}, {"app"}, RunsOn::EventLoop, ""},
      {"save_config", {"config"}, {"app"}, RunsOn::EventLoop, "config"},
      {"complete_setup", {"libraryPath"}, {"app"}, RunsOn::EventLoop, "libraryPath"},
      {"init_database", {"dbPath", "encryptionKey"}, {"state"}, RunsOn::EventLoop, "dbPath"},
      {"get_app_settings", {}, {"state"}, RunsOn::EventLoop, ""},
      {"set_app_setting", {"key", "value"}, {"state"}, RunsOn::EventLoop, "key"},
      {"trigger_backup", {}, {"app", "state"}, RunsOn::TaskPool, ""},
      {"get_backup_info", {}, {"app"}, RunsOn::EventLoop, ""},
      {"restore_from_backup", {}, {"app", "state"}, RunsOn::EventLoop, ""},
      {"load_tabs_state", {}, {"app"}, RunsOn::EventLoop, ""},
      {"save_tabs_state", {"tabs"}, {"app"}, RunsOn::TaskPool, "tabs"},
      {"open_file", {"filePath"}, {}, RunsOn::EventLoop, "filePath"},
      {"quit_application", {}, {"app"}, RunsOn::EventLoop, ""},
      {"get_projects", {}, {"state"}, RunsOn::EventLoop, ""},
      {"get_project", {"id"}, {"state"}, RunsOn::EventLoop, "id"},
      {"create_project", {"name", "projectType", "libraryPath", "primaryArtistId", "notes"}, {"state"}, RunsOn::EventLoop, "name"},
      {"update_project", {"id", "name", "projectType", "status", "primaryArtistId", "notes"}, {"state"}, RunsOn::EventLoop, "id"},
      {"delete_project", {"id"}, {"state"}, RunsOn::EventLoop, "id"},
      {"get_tracks", {"projectId"}, {"state"}, RunsOn::EventLoop, "projectId"},
      {"get_all_tracks", {}, {"state"}, RunsOn::EventLoop, ""},
      {"get_track", {"id"}, {"state"}, RunsOn::EventLoop, "id"},
      {"create_track", {"input"}, {"state"}, RunsOn::EventLoop, "input"},
      {"update_track", {"input"}, {"state"}, RunsOn::EventLoop, "input"},
      {"delete_track", {"id"}, {"state"}, RunsOn::EventLoop, "id"},
      {"reorder_tracks", {"items"}, {"state"}, RunsOn::EventLoop, "items"},
      {"get_master_file_info", {"trackId"}, {"state"}, RunsOn::EventLoop, "trackId"},
      {"get_project_files", {"projectId"}, {"state"}, RunsOn::EventLoop, "projectId"},
      {"add_project_file", {"projectId", "filePath", "fileType", "notes", "setAsCover"}, {"state"}, RunsOn::EventLoop, "projectId"},
      {"set_project_cover", {"projectId", "fileId"}, {"state"}, RunsOn::EventLoop, "projectId"},
      {"remove_project_file", {"fileId", "projectId"}, {"state"}, RunsOn::EventLoop, "fileId"},
      {"verify_project_files", {"projectId"}, {"state"}, RunsOn::EventLoop, "projectId"},
      {"get_project_metadata", {"projectId"}, {"state"}, RunsOn::EventLoop, "projectId"},
      {"set_project_metadata", {"projectId", "metadata"}, {"state"}, RunsOn::EventLoop, "projectId"},
      {"get_audio_server_port", {}, {"app"}, RunsOn::EventLoop, ""},
      {"get_releases", {"projectId"}, {"state"}, RunsOn::EventLoop, "projectId"},
      {"get_release_detail", {"releaseId"}, {"state"}, RunsOn::EventLoop, "releaseId"},
      {"create_release", {"projectId", "name", "versionLabel", "notes", "trackIds", "formats"}, {"state"}, RunsOn::EventLoop, "projectId"},
      {"update_release", {"id", "name", "versionLabel", "notes"}, {"state"}, RunsOn::EventLoop, "id"},
      {"set_release_tracks", {"releaseId", "trackIds"}, {"state"}, RunsOn::EventLoop, "releaseId"},
      {"set_release_formats", {"releaseId", "formats"}, {"state"}, RunsOn::EventLoop, "releaseId"},
      {"delete_release", {"id"}, {"state"}, RunsOn::EventLoop, "id"},
      {"toggle_release_starred", {"id", "starred"}, {"state"}, RunsOn::EventLoop, "id"},
      {"build_release", {"releaseId"}, {"app", "state"}, RunsOn::TaskPool, "releaseId"},
      {"get_jobs", {}, {"state"}, RunsOn::EventLoop, ""},
      {"delete_job", {"id"}, {"state"}, RunsOn::EventLoop, "id"},
      {"clear_jobs", {}, {"state"}, RunsOn::EventLoop, ""},
      {"export_jobs_json", {"path"}, {"state"}, RunsOn::EventLoop, "path"},
      {"export_jobs_csv", {"path"}, {"state"}, RunsOn::EventLoop, "path"},
      {"check_ffmpeg", {}, {"app"}, RunsOn::EventLoop, ""},
      {"get_ffmpeg_path", {}, {"app"}, RunsOn::EventLoop, ""},
      {"install_ffmpeg", {}, {"app"}, RunsOn::TaskPool, ""},
      {"get_artists", {}, {"state"}, RunsOn::EventLoop, ""},
      {"get_artist", {"id"}, {"state"}, RunsOn::EventLoop, "id"},
      {"create_artist", {"name", "bio", "genres", "email", "phone", "website", "instagram", "youtubeUrl", "spotifyUrl", "appleMusicUrl", "label", "country", "city", "notes"}, {"state"}, RunsOn::EventLoop, "name"},
      {"update_artist", {"id", "name", "bio", "genres", "email", "phone", "website", "instagram", "youtubeUrl", "spotifyUrl", "appleMusicUrl", "label", "country", "city", "active", "notes"}, {"state"}, RunsOn::EventLoop, "id"},
      {"delete_artist", {"id"}, {"state"}, RunsOn::EventLoop, "id"},
      {"save_artist_image", {"artistId", "artistName", "sourcePath", "libraryPath"}, {"state"}, RunsOn::EventLoop, "artistId"},
      {"get_contacts", {}, {"state"}, RunsOn::EventLoop, ""},
      {"get_contact", {"id"}, {"state"}, RunsOn::EventLoop, "id"},
      {"create_contact", {"name", "contactType", "email", "phone", "address", "notes"}, {"state"}, RunsOn::EventLoop, "name"},
      {"update_contact", {"id", "name", "contactType", "email", "phone", "address", "notes"}, {"state"}, RunsOn::EventLoop, "id"},
      {"delete_contact", {"id"}, {"state"}, RunsOn::EventLoop, "id"},
      {"get_vendors", {}, {"state"}, RunsOn::EventLoop, ""},
      {"get_vendor", {"id"}, {"state"}, RunsOn::EventLoop, "id"},
      {"create_vendor", {"name", "vendorType", "contactInfo", "services", "notes", "website"}, {"state"}, RunsOn::EventLoop, "name"},
      {"update_vendor", {"id", "name", "vendorType", "contactInfo", "services", "notes", "website"}, {"state"}, RunsOn::EventLoop, "id"},
      {"delete_vendor", {"id"}, {"state"}, RunsOn::EventLoop, "id"},
      {"get_tasks", {"projectId", "artistId", "contactId", "vendorId"}, {"state"}, RunsOn::EventLoop, ""},
      {"create_task", {"title", "description", "priority", "taskType", "dueDate", "projectId", "artistId", "contactId", "vendorId"}, {"state"}, RunsOn::EventLoop, "title"},
      {"update_task", {"id", "title", "description", "status", "priority", "taskType", "assignedTo", "dueDate", "projectId", "artistId", "contactId", "vendorId"}, {"state"}, RunsOn::EventLoop, "id"},
      {"delete_task", {"id"}, {"state"}, RunsOn::EventLoop, "id"},
      {"get_task", {"id"}, {"state"}, RunsOn::EventLoop, "id"},
  };
  return rows;
}

TEST(CommandTable, HasExactlyTheExpectedCommands) {
  const CommandRegistry registry = build_command_registry();
  std::set<std::string> expected, registered;
  for (const auto& row : expected_rows()) expected.insert(row.name);
  for (const auto& [name, command] : registry.rows()) registered.insert(name);
  EXPECT_EQ(expected.size(), 72u);
  std::vector<std::string> missing, extra;
  std::set_difference(expected.begin(), expected.end(), registered.begin(), registered.end(), std::back_inserter(missing));
  std::set_difference(registered.begin(), registered.end(), expected.begin(), expected.end(), std::back_inserter(extra));
  EXPECT_EQ(missing, std::vector<std::string>{});
  EXPECT_EQ(extra, std::vector<std::string>{});
}

TEST(CommandTable, RowsMatchKeysInjectionAndThread) {
  const CommandRegistry registry = build_command_registry();
  for (const auto& row : expected_rows()) {
    const CommandRow* registered_row = registry.find(row.name);
    if (registered_row == nullptr) continue;  // reported by the test above
    EXPECT_EQ(registered_row->keys, row.keys) << row.name;
    EXPECT_EQ(registered_row->injected, row.injected) << row.name;
    EXPECT_EQ(registered_row->runs_on, row.runs_on) << row.name;
  }
}

class CommandTableCalls : public ::testing::Test {
 protected:
  Reply call(const std::string& name, const Json& args) {
    std::promise<Reply> answer;
    auto future = answer.get_future();
    if (!dispatcher_.dispatch(name, args, [&answer](Reply reply) { answer.set_value(std::move(reply)); })) {
      return Reply{false, command_not_found_text(name)};
    }
    return future.get();
  }

  testing::FakeHome home_;
  CommandRegistry registry_ = build_command_registry();
  AppState state_;
  testing::RecordingApp app_;
  TaskPool pool_{2};
  Dispatcher dispatcher_{registry_, state_, app_, pool_};
};

TEST_F(CommandTableCalls, BodiesReadTheirFirstKeyFirst) {
  for (const auto& row : expected_rows()) {
    if (row.keys.empty() || registry_.find(row.name) == nullptr) continue;
    // A number fits no argument, so the first key read is the one named.
    Json args = Json::object();
    for (const auto& key : row.keys) args[key] = 12345;
    const Reply reply = call(row.name, args);
    EXPECT_FALSE(reply.ok) << row.name;
    const std::string prefix = "invalid args `" + row.keys.front() + "` for command `" + row.name + "`: ";
    EXPECT_EQ(reply.body.rfind(prefix, 0), 0u) << row.name << ": " << reply.body;
  }
}

TEST_F(CommandTableCalls, MissingRequiredKeysAreNamedBeforeAnyDatabaseCheck) {
  for (const auto& row : expected_rows()) {
    if (row.first_required_key.empty() || registry_.find(row.name) == nullptr) continue;
    const std::string& key = row.first_required_key;
    const Reply reply = call(row.name, Json::object());
    EXPECT_EQ(reply.body, "invalid args `" + key + "` for command `" + row.name + "`: command " + row.name +
                              " missing required key " + key)
        << row.name;
  }
}

TEST_F(CommandTableCalls, NearMissesAreNotCommands) {
  for (const std::string name : {"Get_projects", "get_projects ", "get_project_", "getProjects", "get_tasks2"}) {
    EXPECT_EQ(call(name, Json::object()).body, "Command " + name + " not found");
  }
}

}  // namespace
}  // namespace nubo
