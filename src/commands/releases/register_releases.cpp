/*
 * Registers the release commands, which translate between the page's named arguments and the
 * release functions. Each handler first copies its arguments into locals, then runs one release
 * function inside a database callback, and builds its reply after that callback has returned. The
 * two reading commands use read_database, and the changing ones with_database. Of the changing
 * commands just create_release replies with a record; the rest reply with an empty Json value.
 */
#include "commands/releases/releases.hpp"

namespace nubo::releases {

namespace {

// Shared by create_release and set_release_formats, so both accept the same format elements. Each
// element goes through decode_release_format_input.
std::vector<ReleaseFormatInput> read_formats(const Args& args) {
  return args.list("formats", decode_release_format_input);
}

std::vector<std::string> read_track_ids(const Args& args) { return args.list("trackIds", read_string); }

}  // namespace

void register_releases_commands(CommandRegistry& registry) {
  registry.add({"get_releases", {"projectId"}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  const auto project_id = call.args.text("projectId");
                  // The releases are returned out of the callback as a value, so the JSON is built
                  // once database access is over.
                  const auto releases = read_database(call.state, [&](db::DatabaseHandle& handle) {
                    return get_releases(handle.conn, project_id);
                  });
                  return db::records_json(releases, kReleaseTable);
                }, Lane::Beside});
  registry.add({"get_release_detail", {"releaseId"}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  const auto release_id = call.args.text("releaseId");
                  // The whole detail is gathered in a single callback, and only the finished value
                  // is converted here.
                  return to_json(read_database(call.state, [&](db::DatabaseHandle& handle) {
                    return get_release_detail(handle.conn, release_id);
                  }));
                }, Lane::Beside});
  registry.add({"create_release",
                {"projectId", "name", "versionLabel", "notes", "trackIds", "formats"},
                {"state"},
                RunsOn::EventLoop,
                [](Invocation& call) {
                  const auto project_id = call.args.text("projectId");
                  const auto name = call.args.text("name");
                  const auto version_label = call.args.optional_text("versionLabel");
                  const auto notes = call.args.optional_text("notes");
                  // Both lists are decoded before the database is entered, so a bad element in
                  // either one stops the command before create_release has written anything.
                  const auto track_ids = read_track_ids(call.args);
                  const auto formats = read_formats(call.args);
                  // The callback uses the locals above by reference, so it must have finished when
                  // with_database returns. The record it gives back becomes the reply, which lets
                  // the page see values it did not send.
                  return db::record_json(with_database(call.state, [&](db::DatabaseHandle& handle) {
                    return create_release(handle.conn, project_id, name, version_label, notes, track_ids, formats);
                  }), kReleaseTable);
                }});
  registry.add({"update_release", {"id", "name", "versionLabel", "notes"}, {"state"}, RunsOn::EventLoop,
                [](Invocation& call) {
                  const auto id = call.args.text("id");
                  // An argument that is left out stays an empty optional all the way into
                  // update_release, which can so tell it from an empty text.
                  const auto name = call.args.optional_text("name");
                  const auto version_label = call.args.optional_text("versionLabel");
                  const auto notes = call.args.optional_text("notes");
                  with_database(call.state, [&](db::DatabaseHandle& handle) {
                    update_release(handle.conn, id, name, version_label, notes);
                  });
                  return Json();
                }});
  registry.add({"set_release_tracks", {"releaseId", "trackIds"}, {"state"}, RunsOn::EventLoop,
                [](Invocation& call) {
                  const auto release_id = call.args.text("releaseId");
                  // The list is passed on in the order the page sent it, with no sorting or
                  // removal of duplicates here.
                  const auto track_ids = read_track_ids(call.args);
                  with_database(call.state, [&](db::DatabaseHandle& handle) {
                    set_release_tracks(handle.conn, release_id, track_ids);
                  });
                  return Json();
                }});
  registry.add({"set_release_formats", {"releaseId", "formats"}, {"state"}, RunsOn::EventLoop,
                [](Invocation& call) {
                  const auto release_id = call.args.text("releaseId");
                  // An empty list is passed on like any other, and a decoding error leaves the
                  // release's stored formats as they were.
                  const auto formats = read_formats(call.args);
                  with_database(call.state, [&](db::DatabaseHandle& handle) {
                    set_release_formats(handle.conn, release_id, formats);
                  });
                  return Json();
                }});
  registry.add({"delete_release", {"id"}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  const auto id = call.args.text("id");
                  // The callback gives no value, so the reply is made separately; an exception
                  // from delete_release skips it and leaves the handler.
                  with_database(call.state, [&](db::DatabaseHandle& handle) { delete_release(handle.conn, id); });
                  return Json();
                }});
  registry.add({"toggle_release_starred", {"id", "starred"}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  const auto id = call.args.text("id");
                  // The value is the wanted state, not a request to flip the current one: sending
                  // true twice passes true both times.
                  const bool starred = call.args.boolean("starred");
                  with_database(call.state, [&](db::DatabaseHandle& handle) {
                    toggle_release_starred(handle.conn, id, starred);
                  });
                  return Json();
                }});
}

}  // namespace nubo::releases
