#pragma once
// The project, attachment and missing-file records as the page receives them,
// with the row readers every project and file command shares.

#include <cstdint>
#include <optional>
#include <string>

#include "core/json_read.hpp"
#include "database/record_table.hpp"

namespace nubo {

struct Project {
  std::string id;
  std::string name;
  std::string type;
  std::string status;
  std::string folder_path;
  std::optional<std::string> primary_artist_id;
  std::optional<std::string> cover_file_id;
  std::optional<std::string> notes;
  std::string created_date;
  std::string modified_date;
  std::string created_by;
  std::string modified_by;
};

struct ProjectFile {
  std::string id;
  std::string project_id;
  std::string filename;
  std::string file_path;
  std::string file_type;
  std::optional<std::string> mime_type;
  std::optional<std::int64_t> size_bytes;
  std::optional<std::string> notes;
  std::string created_date;
  bool is_cover = false;
};

struct MissingFile {
  std::string file_id;
  std::string filename;
  std::string file_path;
  std::string file_type;
};

// The twelve columns of a project in record order; the reply object has them
// as keys, null for an absent value.
extern const db::RecordTable<Project> kProjectTable;

// Columns 0 to 8 of the attachment list; `project_id` comes from the call.
ProjectFile project_file_from_row(const db::Statement& row, const std::string& project_id);

// The next row of the missing-file query whose path the file system cannot
// examine. Unreadable rows are skipped; a failing step ends the walk.
std::optional<MissingFile> next_missing_file(db::Statement& rows);

// Compact JSON objects with the record's fields as keys, in field order.
Json to_json(const ProjectFile& file);
Json to_json(const MissingFile& file);

}  // namespace nubo
