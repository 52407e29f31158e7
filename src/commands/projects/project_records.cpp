#include "commands/projects/project_records.hpp"

#include <sys/stat.h>

#include "core/json_optional.hpp"

namespace nubo {

namespace {

// NULL (no cover), a number out of range or any other value reads as false.
bool read_cover_flag(const db::Statement& row, int column) {
  try {
    return row.int32(column) != 0;
  } catch (const db::DatabaseError&) {
    return false;
  }
}

// Whether the file system can give the metadata of `path`, following links.
bool path_can_be_examined(const std::string& path) {
  if (path.find('\0') != std::string::npos) return false;
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

Project project_from_row(const db::Statement& row) {
  Project project;
  project.id = row.text(0);
  project.name = row.text(1);
  project.type = row.text(2);
  project.status = row.text(3);
  project.folder_path = row.text(4);
  project.primary_artist_id = row.optional_text(5);
  project.cover_file_id = row.optional_text(6);
  project.notes = row.optional_text(7);
  project.created_date = row.text(8);
  project.modified_date = row.text(9);
  project.created_by = row.text(10);
  project.modified_by = row.text(11);
  return project;
}

ProjectFile project_file_from_row(const db::Statement& row, const std::string& project_id) {
  ProjectFile file;
  file.id = row.text(0);
  file.project_id = project_id;
  file.filename = row.text(1);
  file.file_path = row.text(2);
  file.file_type = row.text(3);
  file.mime_type = row.optional_text(4);
  file.size_bytes = row.optional_int64(5);
  file.notes = row.optional_text(6);
  file.created_date = row.text(7);
  file.is_cover = read_cover_flag(row, 8);
  return file;
}

std::optional<MissingFile> next_missing_file(db::Statement& rows) {
  while (true) {
    try {
      if (!rows.step()) return std::nullopt;
    } catch (const db::DatabaseError&) {
      return std::nullopt;
    }
    MissingFile file;
    try {
      file.file_id = rows.text(0);
      file.filename = rows.text(1);
      file.file_path = rows.text(2);
      file.file_type = rows.text(3);
    } catch (const db::DatabaseError&) {
      continue;
    }
    if (!path_can_be_examined(file.file_path)) return file;
  }
}

Json to_json(const Project& project) {
  Json json = Json::object();
  json["id"] = project.id;
  json["name"] = project.name;
  json["type"] = project.type;
  json["status"] = project.status;
  json["folder_path"] = project.folder_path;
  json["primary_artist_id"] = json_or_null(project.primary_artist_id);
  json["cover_file_id"] = json_or_null(project.cover_file_id);
  json["notes"] = json_or_null(project.notes);
  json["created_date"] = project.created_date;
  json["modified_date"] = project.modified_date;
  json["created_by"] = project.created_by;
  json["modified_by"] = project.modified_by;
  return json;
}

Json to_json(const ProjectFile& file) {
  Json json = Json::object();
  json["id"] = file.id;
  json["project_id"] = file.project_id;
  json["filename"] = file.filename;
  json["file_path"] = file.file_path;
  json["file_type"] = file.file_type;
  json["mime_type"] = json_or_null(file.mime_type);
  json["size_bytes"] = file.size_bytes ? Json(*file.size_bytes) : Json();
  json["notes"] = json_or_null(file.notes);
  json["created_date"] = file.created_date;
  json["is_cover"] = file.is_cover;
  return json;
}

Json to_json(const MissingFile& file) {
  Json json = Json::object();
  json["file_id"] = file.file_id;
  json["filename"] = file.filename;
  json["file_path"] = file.file_path;
  json["file_type"] = file.file_type;
  return json;
}

}  // namespace nubo
