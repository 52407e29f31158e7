#include "commands/backup/backup_commands.hpp"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <optional>
#include <system_error>
#include <thread>

#include "commands/backup/backup_copy.hpp"
#include "commands/backup/restore.hpp"
#include "commands/settings/config_file.hpp"
#include "core/own_files.hpp"
#include "core/utf8.hpp"
#include "commands/library/init_database.hpp"

namespace nubo {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> local_modification_time(const fs::path& file) {
  struct stat info;
  if (::stat(file.c_str(), &info) != 0) return std::nullopt;
  std::tm local{};
  if (::localtime_r(&info.st_mtim.tv_sec, &local) == nullptr) return std::nullopt;
  char text[64];
  if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0) return std::nullopt;
  return std::string(text);
}

void background_backup_task(AppHandle& app, DatabaseSlot& library, const fs::path& destination) {
  if (const auto error = run_backup(library, destination, app)) {
    std::fprintf(stderr, "Background backup failed: %s\n", error->c_str());
  }
}

// With no database open, the file the page opens at start: the library
// folder's ".nubo.db". A failed read replies with its context text alone.
fs::path library_database_from_config() { return fs::path(read_config_file().library_path + "/.nubo.db"); }

}  // namespace

Json to_json(const BackupInfo& info) {
  Json json = Json::object();
  json["backup_path"] = info.backup_path;
  json["exists"] = info.exists;
  json["modified"] = info.modified ? Json(*info.modified) : Json();
  return json;
}

BackupInfo get_backup_info() {
  const fs::path file = backup_file_path();
  BackupInfo info;
  info.backup_path = path_text(file);
  struct stat ignored;
  info.exists = ::stat(file.c_str(), &ignored) == 0;
  if (info.exists) info.modified = local_modification_time(file);
  return info;
}

void trigger_backup(AppState& state, AppHandle& app) {
  const fs::path destination = backup_file_path();
  if (!state.db->lock()->has_value()) throw CommandError("Database not initialized");
  try {
    // `app` is the host's handle, which lives as long as the process; the
    // thread shares the slot. Its share of the unfinished work is taken before
    // the reply, so a window closed right after it still gets the copy.
    std::thread([&app, library = state.db, destination, share = state.unfinished_work.begin()] {
      background_backup_task(app, *library, destination);
    }).detach();
  } catch (const std::system_error&) {
    throw FatalError("failed to spawn thread");
  }
}

fs::path restore_from_backup(AppState& state) {
  const fs::path backup = backup_file_path();
  struct stat info;
  if (::stat(backup.c_str(), &info) != 0) throw CommandError("No backup found");
  // The slot stays locked throughout, so no command uses the old file while
  // it is being replaced. Reads go on with the old file during the long copy
  // and pause only for the swap, so none sees the new file half set up.
  auto slot = state.db->lock();
  const fs::path target = slot->has_value() ? (*slot)->path : library_database_from_config();
  std::optional<LibraryReads::Pause> reads_paused;
  db::DatabaseHandle restored =
      put_backup_in_place(backup, target, slot->has_value() ? &(*slot)->conn : nullptr,
                          [&] { reads_paused.emplace(*state.reads); });
  mark_interrupted_jobs(state, restored.conn);
  reads_paused->point_at(target);
  *slot = std::move(restored);
  state.open_library_folder->set(target.parent_path());
  note_open_library_database(target);
  return target;
}

void register_backup_commands(CommandRegistry& registry) {
  registry.add({"trigger_backup", {}, {"app", "state"}, RunsOn::TaskPool, [](Invocation& call) {
                  trigger_backup(call.state, call.app);
                  return Json();
                }});
  registry.add({"get_backup_info", {}, {"app"}, RunsOn::EventLoop,
                [](Invocation&) { return to_json(get_backup_info()); }, Lane::Beside});
  registry.add({"restore_from_backup", {}, {"app", "state"}, RunsOn::EventLoop,
                [](Invocation& call) { return Json(path_text(restore_from_backup(call.state))); }});
}

}  // namespace nubo
