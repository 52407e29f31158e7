#pragma once
// A project's metadata defaults for its tracks' tags: one row per project.

#include <cstdint>
#include <optional>
#include <string>

#include "core/json_read.hpp"
#include "database/record_table.hpp"

namespace nubo::project_metadata {

struct ProjectMetadata {
  std::optional<std::string> album;
  std::optional<std::int32_t> year;
  std::optional<std::string> genre;
  std::optional<std::string> composer;
  std::optional<std::string> publisher;
  std::optional<std::string> label;
  std::optional<std::string> copyright;
};

// The project's defaults; every field empty when it has no row (or no project has that id).
ProjectMetadata get_project_metadata(db::Connection& conn, const std::string& project_id);

// Replaces all seven defaults; an empty field clears its column. A project id
// that names no project fails with "FOREIGN KEY constraint failed".
void set_project_metadata(db::Connection& conn, const std::string& project_id, const ProjectMetadata& metadata);

// From an object by field name or an array of seven values; throws JsonReadError.
ProjectMetadata decode_project_metadata(const Json& value);

// The seven columns in field order; the JSON object has them as keys, null
// for an empty field.
extern const db::RecordTable<ProjectMetadata> kProjectMetadataTable;

}  // namespace nubo::project_metadata
