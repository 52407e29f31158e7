#pragma once
// A track's master audio file: brought into its project's "tracks" folder,
// probed with ffprobe, recorded as a `files` row; and read back.

#include <cstdint>
#include <optional>
#include <string>

#include "database/record_table.hpp"

namespace nubo::tracks {

struct MasterFileInfo {
  std::string id;
  std::string filename;
  std::string file_path;
  std::optional<double> duration_seconds;
  std::optional<std::int32_t> sample_rate;
  std::optional<std::int32_t> bit_depth;
  std::optional<std::int32_t> channels;
  std::optional<std::int64_t> size_bytes;
};

// Imports `source_path` as a new master of the track and returns the new
// `files` row id; the caller links it. A source inside the project folder is
// recorded where it lies; any other is copied to "tracks", renamed on a clash.
// Throws CommandError: "Could not find project folder: ...", "Failed to create
// tracks dir: ...", "Failed to copy master file: ..." or the database text.
// When it copied the file, `copied_to` (if given) receives the copy's path,
// also when a later step fails, so the caller can take the copy back.
std::string import_master_file(db::Connection& conn, const std::string& track_id,
                               const std::string& source_path, const std::string& created,
                               std::optional<std::string>* copied_to = nullptr);

// The facts of the track's current master; none when it has none.
std::optional<MasterFileInfo> get_master_file_info(db::Connection& conn, const std::string& track_id);

// The master's columns in field order; its JSON object has them as keys, null
// for absent values.
extern const db::RecordTable<MasterFileInfo> kMasterFileInfoTable;

// The project folder of a track, as stored. Throws the database layer's error.
std::string track_project_folder(db::Connection& conn, const std::string& track_id);

// The project's "tracks" folder: the folder text, a separator unless it ends
// in one, then "tracks".
std::string tracks_folder_of(const std::string& project_folder);

}  // namespace nubo::tracks
