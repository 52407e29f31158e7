/*
 * Turns query rows into project, attachment and missing-file records, and the latter two into
 * JSON. Projects go through a table of column names and members, while the other two are read by
 * fixed column number and written field by field. The missing-file walk also checks each path
 * against the file system and passes on just those that fail.
 */
#include "commands/projects/project_records.hpp"

#include <sys/stat.h>

#include "core/json_write.hpp"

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
  // stat reads a C string and stops at the first NUL, so "a\0b" would be examined as "a". Such a
  // path counts as one that cannot be examined.
  if (path.find('\0') != std::string::npos) return false;
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

constexpr db::Field<Project> kProjectFields[] = {
    {"id", &Project::id},
    {"name", &Project::name},
    {"type", &Project::type},
    {"status", &Project::status},
    {"folder_path", &Project::folder_path},
    {"primary_artist_id", &Project::primary_artist_id},
    {"cover_file_id", &Project::cover_file_id},
    {"notes", &Project::notes},
    {"created_date", &Project::created_date},
    {"modified_date", &Project::modified_date},
    {"created_by", &Project::created_by},
    {"modified_by", &Project::modified_by},
};

}  // namespace

constexpr db::RecordTable<Project> kProjectTable{"projects", kProjectFields};

// The query must select id, filename, file_path, file_type, mime_type, size_bytes, notes,
// created_date and the cover flag in this order, because columns are read by number.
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

// Each call resumes where the statement stands, so callers repeat it until it gives nothing. The
// end of the rows and a failed step look the same to them.
std::optional<MissingFile> next_missing_file(db::Statement& rows) {
  while (true) {
    try {
      if (!rows.step()) return std::nullopt;
    } catch (const db::DatabaseError&) {
      return std::nullopt;
    }
    // A new record for each row keeps values from a partly read, skipped row out of the next one.
    MissingFile file;
    try {
      file.file_id = rows.text(0);
      file.filename = rows.text(1);
      file.file_path = rows.text(2);
      file.file_type = rows.text(3);
    } catch (const db::DatabaseError&) {
      continue;
    }
    // Any stat failure counts, so a file behind a directory that may not be searched is reported
    // like a deleted one.
    if (!path_can_be_examined(file.file_path)) return file;
  }
}

Json to_json(const ProjectFile& file) {
  // Ten is the number of fields added below; the keys match the member names.
  ObjectWriter out(10);
  out.add("id", file.id);
  out.add("project_id", file.project_id);
  out.add("filename", file.filename);
  out.add("file_path", file.file_path);
  out.add("file_type", file.file_type);
  out.add("mime_type", file.mime_type);
  out.add("size_bytes", file.size_bytes);
  out.add("notes", file.notes);
  out.add("created_date", file.created_date);
  out.add("is_cover", file.is_cover);
  return out.take();
}

Json to_json(const MissingFile& file) {
  ObjectWriter out(4);
  out.add("file_id", file.file_id);
  out.add("filename", file.filename);
  out.add("file_path", file.file_path);
  out.add("file_type", file.file_type);
  return out.take();
}

}  // namespace nubo
