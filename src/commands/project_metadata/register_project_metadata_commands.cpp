/*
 * Connects the page's two metadata commands to the functions that read and write a project's
 * defaults. Each handler takes its arguments out of the call first and then enters the database
 * through a callback that uses them by reference.
 */
#include "commands/project_metadata/register_project_metadata_commands.hpp"

#include "commands/project_metadata/project_metadata.hpp"

namespace nubo {

void register_project_metadata_commands(CommandRegistry& registry) {
  using namespace project_metadata;
  registry.add({"get_project_metadata", {"projectId"}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  const std::string project_id = call.args.text("projectId");
                  return read_database(call.state, [&](db::DatabaseHandle& db) {
                    // A project without a row still gets a full object, with null under each of
                    // the seven keys.
                    return db::record_json(get_project_metadata(db.conn, project_id), kProjectMetadataTable);
                  });
                }, Lane::Beside});
  registry.add({"set_project_metadata", {"projectId", "metadata"}, {"state"}, RunsOn::EventLoop,
                [](Invocation& call) {
                  const std::string project_id = call.args.text("projectId");
                  // Decoded before the database callback, so metadata that fails to decode ends
                  // the command with the stored row unchanged.
                  const ProjectMetadata metadata = call.args.value("metadata", decode_project_metadata);
                  return with_database(call.state, [&](db::DatabaseHandle& db) {
                    set_project_metadata(db.conn, project_id, metadata);
                    return Json();
                  });
                }});
}

}  // namespace nubo
