/*
 * Brings an audio file into a track's project and records it as a `files` row. The import checks
 * the source, finds the project folder through the track, makes the tracks folder and copies a
 * source that lies outside the project. It then measures and probes whichever file ends up stored,
 * and inserts the row. Linking that row to the track is left to the caller, and
 * get_master_file_info finds it again only through that link. No transaction is opened here, so a
 * caller that needs row and link to stand or fall together must provide one.
 */
#include "commands/tracks/master_file.hpp"

#include <sys/stat.h>

#include <filesystem>

#include "commands/tracks/audio_probe.hpp"
#include "core/given_paths.hpp"
#include "core/ids.hpp"
#include "core/names.hpp"
#include "core/os_error.hpp"
#include "core/path_text.hpp"
#include "core/replace_file.hpp"

namespace nubo::tracks {

namespace fs = std::filesystem;

namespace {

// The placeholders are bound by position in import_master_file, so the columns, the numbering and
// the bind_all arguments must change together. delete_track finds a master's path by the literal
// 'audio_master'.
constexpr std::string_view kInsertMasterFile =
    "INSERT OR REPLACE INTO files\n"
    "(id, track_id, filename, original_filename, file_path, file_type,\n"
    "size_bytes, duration_seconds, sample_rate, bit_depth, channels, format,\n"
    "created_date, created_by)\n"
    "VALUES (?1,?2,?3,?4,?5,'audio_master',?6,?7,?8,?9,?10,?11,?12,'nubo')";

constexpr db::Field<MasterFileInfo> kMasterFileInfoFields[] = {
    {"id", &MasterFileInfo::id},
    {"filename", &MasterFileInfo::filename},
    {"file_path", &MasterFileInfo::file_path},
    {"duration_seconds", &MasterFileInfo::duration_seconds},
    {"sample_rate", &MasterFileInfo::sample_rate},
    {"bit_depth", &MasterFileInfo::bit_depth},
    {"channels", &MasterFileInfo::channels},
    {"size_bytes", &MasterFileInfo::size_bytes},
};

std::string join_path(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// Any failure of stat counts as absent, including a symbolic link whose target is gone.
bool exists_at(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// None when stat fails, so the import still records the file, just without a size.
std::optional<std::int64_t> size_of(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::int64_t>(info.st_size);
}

}  // namespace

std::string tracks_folder_of(const std::string& project_folder) { return join_path(project_folder, "tracks"); }

std::string track_project_folder(db::Connection& conn, const std::string& track_id) {
  auto statement =
      conn.prepare("SELECT p.folder_path FROM projects p JOIN tracks t ON t.project_id = p.id WHERE t.id = ?1");
  statement.bind(1, track_id);
  // The inner join gives no row for an unknown track and also for one whose project row is absent.
  if (!statement.step()) throw db::no_rows_error();
  return statement.text(0);
}

std::string import_master_file(db::Connection& conn, const std::string& track_id,
                               const std::string& source_path, const std::string& created,
                               std::optional<std::string>* copied_to) {
  const std::string file_id = new_id();
  const std::string source_name = last_component(source_path);
  const std::string extension = to_lower_full(name_extension(source_name).value_or(std::string()));

  require_copy_source(source_path, "The master file");
  std::string project_folder;
  try {
    project_folder = track_project_folder(conn, track_id);
  } catch (const db::DatabaseError& error) {
    throw CommandError(std::string("Could not find project folder: ") + error.what());
  }

  const std::string tracks_folder = tracks_folder_of(project_folder);
  std::error_code code;
  fs::create_directories(tracks_folder, code);
  if (code) throw CommandError("Failed to create tracks dir: " + os_error_text(code));

  std::string destination = join_path(tracks_folder, source_name);
  // A different file of that name is kept: with an id starting "3f9a1c", "Mix.WAV" is stored as
  // "Mix_3f9a1c.wav", its extension lower-cased.
  if (exists_at(destination) && !same_location(destination, source_path)) {
    destination = join_path(tracks_folder, name_stem(source_name) + "_" + file_id.substr(0, 6) + "." + extension);
  }

  // Compared as normalised paths, so "project/../elsewhere" counts as outside.
  std::string stored_path;
  if (lies_within(source_path, project_folder)) {
    stored_path = source_path;
  } else {
    // Opened outside the try below because it is handed the message prefix itself; inside, its
    // errors would carry the prefix twice.
    const CopySource source = open_copy_source(source_path, "The master file", "Failed to copy master file: ");
    try {
      copy_into_place(source.fd.get(), source.mode, destination);
    } catch (const CommandError& failure) {
      throw CommandError(std::string("Failed to copy master file: ") + failure.what());
    }
    stored_path = destination;
    // Reported before the probe and the insert, either of which may be followed by a failure. A
    // source used in place leaves it unset, so the caller won't delete the user's own file.
    if (copied_to != nullptr) *copied_to = destination;
  }

  const std::optional<std::int64_t> size = size_of(stored_path);
  const AudioProbe probe = probe_audio_file(stored_path);
  // Differs from source_name after a clash rename; the row keeps both.
  const std::string filename = last_component(stored_path);

  auto insert = conn.prepare(kInsertMasterFile);
  insert.bind_all(file_id, track_id, filename, source_name, stored_path, size, probe.duration_seconds,
                  probe.sample_rate, probe.bit_depth, probe.channels, extension, created);
  insert.run();
  return file_id;
}

// Joining on master_file_id selects the linked master, not other `files` rows the track may have
// from earlier imports.
constexpr db::RecordTable<MasterFileInfo> kMasterFileInfoTable{"files", kMasterFileInfoFields, "f",
                                                               "JOIN tracks t ON t.master_file_id = f.id"};

std::optional<MasterFileInfo> get_master_file_info(db::Connection& conn, const std::string& track_id) {
  auto statement = conn.prepare(db::select_sql(kMasterFileInfoTable) + " WHERE t.id = ?1");
  statement.bind(1, track_id);
  if (!statement.step()) return std::nullopt;
  return db::read_record(statement, kMasterFileInfoTable);
}

}  // namespace nubo::tracks
