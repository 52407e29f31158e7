/*
 * Registers the track commands, each a lambda that reads its arguments from the call and then runs
 * a function of the tracks namespace on a database connection. Reads go through read_database and
 * are registered with Lane::Beside; edits go through with_database and name no lane. Arguments are
 * decoded before a connection is asked for, so malformed input fails without holding the database
 * slot. Replies are Json values, except for the two track lists, which arrive as finished JSON
 * text.
 */
#include "commands/tracks/register_tracks_commands.hpp"

#include "commands/tracks/master_file.hpp"
#include "commands/tracks/track_editing.hpp"
#include "commands/tracks/track_queries.hpp"

namespace nubo {

namespace {

// Runs `work` on the open connection, holding the database slot throughout.
template <class Work>
Json on_database(Invocation& call, Work&& work) {
  // Capturing by reference works because the finished Json is returned from this same call, while
  // `work` and the caller's locals are still alive.
  return with_database(call.state, [&](db::DatabaseHandle& db) { return work(db.conn); });
}

// Runs `work` on a connection of the reads, without the slot.
template <class Work>
Json on_reading_connection(Invocation& call, Work&& work) {
  // Used here only for work that does not write; an edit belongs in on_database.
  return read_database(call.state, [&](db::DatabaseHandle& db) { return work(db.conn); });
}

}  // namespace

void register_tracks_commands(CommandRegistry& registry) {
  using namespace tracks;
  // The list commands call read_database directly because their queries return text, while
  // on_reading_connection returns Json.
  registry.add({"get_tracks", {"projectId"}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  const std::string project_id = call.args.text("projectId");
                  return CommandResult::json_text(read_database(call.state, [&](db::DatabaseHandle& db) {
                    return get_tracks_json(db.conn, project_id);
                  }));
                }, Lane::Beside});
  registry.add({"get_all_tracks", {}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  return CommandResult::json_text(
                      read_database(call.state, [](db::DatabaseHandle& db) { return get_all_tracks_json(db.conn); }));
                }, Lane::Beside});
  registry.add({"get_track", {"id"}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  const std::string id = call.args.text("id");
                  return on_reading_connection(call, [&](db::Connection& conn) {
                    // An unknown id ends in the no-rows error, not in a null reply.
                    return db::record_json(get_track(conn, id), kTrackTable);
                  });
                }, Lane::Beside});
  registry.add({"create_track", {"input"}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  const CreateTrackInput input = call.args.value("input", decode_create_track_input);
                  return on_database(call, [&](db::Connection& conn) {
                    // The page gets the new track's id and order index from this reply, without a
                    // second read.
                    return db::record_json(create_track(conn, input), kTrackTable);
                  });
                }});
  registry.add({"update_track", {"input"}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  const UpdateTrackInput input = call.args.value("input", decode_update_track_input);
                  return on_database(call, [&](db::Connection& conn) {
                    update_track(conn, input);
                    // A default-constructed Json is null, which is the success reply of the edits
                    // that return no record.
                    return Json();
                  });
                }});
  registry.add({"delete_track", {"id"}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  const std::string id = call.args.text("id");
                  return on_database(call, [&](db::Connection& conn) {
                    delete_track(conn, id);
                    return Json();
                  });
                }});
  registry.add({"reorder_tracks", {"items"}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  // The whole list is decoded first, so one bad item stops the command before a
                  // row has changed.
                  const std::vector<ReorderItem> items = call.args.value("items", decode_reorder_items);
                  return on_database(call, [&](db::Connection& conn) {
                    reorder_tracks(conn, items);
                    return Json();
                  });
                }});
  registry.add({"get_master_file_info", {"trackId"}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  const std::string track_id = call.args.text("trackId");
                  return on_reading_connection(call, [&](db::Connection& conn) {
                    const auto info = get_master_file_info(conn, track_id);
                    // Null covers both a track without a linked master and an unknown track id,
                    // since the query finds no row in either case.
                    return info ? db::record_json(*info, kMasterFileInfoTable) : Json();
                  });
                }, Lane::Beside});
}

}  // namespace nubo
