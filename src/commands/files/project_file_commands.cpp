/*
 * Keeps a project's attachments in step between the files table and the disk. Adding copies the
 * source into the project's artwork folder first, then inserts the row, and undoes the copy if the
 * insert fails. Removing works the other way round: it reads what it needs of the row, deletes the
 * row, and only then considers the file on disk. The project's cover is a file id held in the
 * projects row, so adding sets it after the insert and removing clears it before the delete. The
 * command handlers at the end only unpack arguments and wrap these functions in database access.
 */
#include "commands/files/project_file_commands.hpp"

#include <unistd.h>

#include <filesystem>

#include "commands/files/owned_file.hpp"
#include "core/clock.hpp"
#include "core/given_paths.hpp"
#include "core/ids.hpp"
#include "core/names.hpp"
#include "core/os_error.hpp"
#include "core/replace_file.hpp"

namespace nubo {

namespace fs = std::filesystem;

namespace {

struct ProjectLookup {
  std::string folder_path;
  std::string name;
};

// A missing row is thrown inside the try on purpose: it then takes the same path as a real
// database failure, and the caller sees one "Project not found" error for both.
ProjectLookup look_up_project(db::Connection& conn, const std::string& project_id) {
  try {
    db::Statement statement = conn.prepare("SELECT folder_path, name FROM projects WHERE id = ?1");
    statement.bind(1, project_id);
    if (!statement.step()) throw db::no_rows_error();
    return {statement.text(0), statement.text(1)};
  } catch (const db::DatabaseError& error) {
    throw CommandError(std::string("Project not found: ") + error.what());
  }
}

// The count steers naming only, so a failure counts as none.
std::int64_t count_artwork(db::Connection& conn, const std::string& project_id) {
  try {
    // The pattern matches artwork_cover, artwork_promo and artwork_other; an artist_photo or a
    // document is not counted.
    db::Statement statement =
        conn.prepare("SELECT COUNT(*) FROM files WHERE project_id = ?1 AND file_type LIKE 'artwork%'");
    statement.bind(1, project_id);
    if (!statement.step()) return 0;
    return statement.int32(0);
  } catch (const db::DatabaseError&) {
    return 0;
  }
}

// Pads to at least two digits and never cuts: 3 gives "03", 12 stays "12" and 100 stays "100".
std::string two_digits(std::int64_t number) {
  std::string text = std::to_string(number);
  if (text.size() < 2) text.insert(0, 2 - text.size(), '0');
  return text;
}

// "cover.png" or "03.png"; the extension may be empty, the dot stays.
std::string name_tail(bool is_cover, std::int64_t artwork_count, const std::string& extension) {
  // The count is of the artwork already recorded, so the new file takes the next number: with 2
  // recorded, a png that is not the cover ends in "03.png".
  return (is_cover ? std::string("cover") : two_digits(artwork_count + 1)) + "." + extension;
}

// The lookup follows links, so a link whose target is gone counts as nothing there. Errors go into
// the local code and are dropped, so this does not throw for a path that cannot be resolved.
bool something_at(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::status(path, error));
}

// A failed lookup gives no size instead of an error, so a file already copied is still recorded.
std::optional<std::int64_t> size_on_disk(const fs::path& path) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  if (error) return std::nullopt;
  return static_cast<std::int64_t>(size);
}

// What removing a row needs to know of it: where its file lies, the folder of
// the project it belongs to (directly or through its track), and whether it
// is a track's master.
struct StoredFile {
  std::string path;
  std::optional<std::string> project_folder;
  bool is_master = false;
};

// Must run before the row is deleted, as all it reports comes from that row and its joins. An
// unknown id and a failed query both give nothing, on which remove_project_file still deletes the
// row but leaves the disk alone.
std::optional<StoredFile> stored_file(db::Connection& conn, const std::string& file_id) {
  try {
    // The file's own project wins and the track's project is the fallback. A file counts as a
    // master by its type or because some track points at it, so a file of another type that serves
    // as a master is also kept on disk.
    db::Statement statement = conn.prepare(
        "SELECT f.file_path, COALESCE(p.folder_path, tp.folder_path),\n"
        "       f.file_type = 'audio_master' OR EXISTS (SELECT 1 FROM tracks m WHERE m.master_file_id = f.id)\n"
        "  FROM files f\n"
        "  LEFT JOIN projects p ON p.id = f.project_id\n"
        "  LEFT JOIN tracks t ON t.id = f.track_id\n"
        "  LEFT JOIN projects tp ON tp.id = t.project_id\n"
        " WHERE f.id = ?1");
    statement.bind(1, file_id);
    if (!statement.step()) return std::nullopt;
    return StoredFile{statement.text(0), statement.optional_text(1), statement.int32(2) != 0};
  } catch (const db::DatabaseError&) {
    return std::nullopt;
  }
}

}  // namespace

// Walks the components and remembers the last one that is neither empty nor ".": "/a/b/./" gives
// "b". A path ending in ".." gives nothing, because that names a parent folder and not a file.
std::string source_file_name(const std::string& path) {
  std::string last;
  std::size_t start = 0;
  // The bound includes the size itself: after a trailing "/" start equals the size, where substr
  // is still valid and yields an empty component. After the last component start is size + 1,
  // which ends the loop.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string component = path.substr(start, end - start);
    if (!component.empty() && component != ".") last = component;
    start = end + 1;
  }
  return last == ".." ? std::string() : last;
}

std::string file_extension(const std::string& file_name) {
  const std::size_t dot = file_name.rfind('.');
  // A leading dot marks a hidden name and not an extension: ".cover" gives nothing, while
  // "a.tar.gz" gives "gz" and "a." gives an empty text.
  if (dot == std::string::npos || dot == 0) return {};
  return to_lower_full(std::string_view(file_name).substr(dot + 1));
}

std::string mime_type_for_extension(const std::string& extension) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {"jpg", "image/jpeg"},  {"jpeg", "image/jpeg"}, {"png", "image/png"},        {"gif", "image/gif"},
      {"webp", "image/webp"}, {"tif", "image/tiff"},  {"tiff", "image/tiff"},      {"pdf", "application/pdf"},
      {"zip", "application/zip"},
  };
  for (const auto& [known, type] : kTypes) {
    // The comparison is exact, so "PNG" would fall through to the default; file_extension has
    // already lower-cased what add_project_file passes.
    if (extension == known) return type;
  }
  return "application/octet-stream";
}

// The list for the error text is built during the search itself. Only when no type matches does
// the loop reach its end, and by then the list is complete.
void require_known_file_type(const std::string& file_type) {
  std::string known;
  for (const char* type : kProjectFileTypes) {
    if (file_type == type) return;
    known += (known.empty() ? "" : ", ") + std::string(type);
  }
  throw CommandError("The file type \"" + file_type + "\" is not one Nubo knows; use one of: " + known + ".");
}

// The order matters. The type, the source and the project are checked before the disk is touched,
// the copy exists before a row names it, and the row exists before the project points to it as
// cover.
ProjectFile add_project_file(db::Connection& conn, const std::string& project_id, const std::string& source_path,
                             const std::string& file_type, const std::optional<std::string>& notes,
                             bool set_as_cover) {
  require_known_file_type(file_type);
  // The copy later reads from the descriptor opened here, so it takes the file that was opened
  // even if the path has since come to name another one.
  const CopySource source = open_copy_source(source_path, "The file", "Failed to copy artwork: ");
  const ProjectLookup project = look_up_project(conn, project_id);
  // Made before the copy, because its first six characters may become part of the file name.
  const std::string id = new_id();
  const std::string now = now_rfc3339();
  const std::string original_name = source_file_name(source_path);
  const std::string extension = file_extension(original_name);

  const fs::path artwork_dir = fs::path(project.folder_path) / "artwork";
  std::error_code error;
  // A folder that already exists is not an error here, so the first and later additions take the
  // same path.
  fs::create_directories(artwork_dir, error);
  if (error) throw CommandError("Failed to create artwork dir: " + os_error_text(error));

  // Counted before the insert, so the new file is not included in its own number.
  const std::int64_t artwork_count = count_artwork(conn, project_id);
  const std::string base = artwork_base_name(project.name);
  // A count of zero makes the file the cover without being asked, and that includes the zero
  // count_artwork gives when its query fails.
  const bool is_cover = set_as_cover || artwork_count == 0;
  const std::string tail = name_tail(is_cover, artwork_count, extension);

  std::string filename = base + "_" + tail;
  fs::path destination = artwork_dir / filename;
  // The number comes from a count of rows, so it can repeat. With cover, 02 and 03 recorded as
  // artwork, removing 02 leaves a count of 2, and the next png is named 03 again. The start of the
  // new id then tells the two apart, so the older file is not replaced.
  if (something_at(destination)) {
    filename = base + "_" + id.substr(0, 6) + "_" + tail;
    destination = artwork_dir / filename;
  }

  try {
    copy_into_place(source.fd.get(), source.mode, destination);
  } catch (const CommandError& failure) {
    throw CommandError(std::string("Failed to copy artwork: ") + failure.what());
  }

  ProjectFile file;
  file.id = id;
  file.project_id = project_id;
  file.filename = filename;
  file.file_path = destination.string();
  file.file_type = file_type;
  file.mime_type = mime_type_for_extension(extension);
  // Measured on the finished copy, so the row describes the file it names and not the source.
  file.size_bytes = size_on_disk(destination);
  file.notes = notes;
  file.created_date = now;
  file.is_cover = is_cover;

  try {
    conn.prepare(
            "INSERT INTO files (id, project_id, filename, original_filename, file_path, file_type,\n"
            "                            mime_type, size_bytes, notes, created_date, created_by)\n"
            "         VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,'nubo')")
        .bind_all(file.id, project_id, file.filename, original_name, file.file_path, file_type, file.mime_type,
                  file.size_bytes, notes, now)
        .run();
  } catch (...) {
    // A copy no row names would stay in the folder for good.
    ::unlink(destination.c_str());
    // Passed on unchanged, so the caller sees why the insert failed and not that the copy was
    // taken back.
    throw;
  }
  // Runs only once the row is in, so a failed insert leaves the former cover in place.
  if (is_cover) set_project_cover(conn, project_id, id);
  return file;
}

// Lists only rows that carry this project id themselves; files tied to it just through a track are
// left out, unlike in verify_project_files. The cover flag is worked out from the projects row, so
// no file row needs changing when the cover does.
std::vector<ProjectFile> get_project_files(db::Connection& conn, const std::string& project_id) {
  db::Statement statement = conn.prepare(
      "SELECT f.id, f.filename, f.file_path, f.file_type, f.mime_type,\n"
      "                f.size_bytes, f.notes, f.created_date,\n"
      "                (p.cover_file_id = f.id) as is_cover\n"
      "         FROM files f\n"
      "         JOIN projects p ON p.id = f.project_id\n"
      "         WHERE f.project_id = ?1\n"
      "         ORDER BY f.file_type ASC, f.created_date ASC");
  statement.bind(1, project_id);
  std::vector<ProjectFile> files;
  while (statement.step()) files.push_back(project_file_from_row(statement, project_id));
  return files;
}

void set_project_cover(db::Connection& conn, const std::string& project_id, const std::string& file_id) {
  conn.prepare("UPDATE projects SET cover_file_id = ?1 WHERE id = ?2").bind_all(file_id, project_id).run();
}

// The facts are read first because the delete destroys them. The delete must also come before
// remove_owned_file, which keeps any file a row still names: with this row in place it would find
// the path and keep the file.
void remove_project_file(db::Connection& conn, const std::string& file_id, const std::string& project_id) {
  const std::optional<StoredFile> file = stored_file(conn, file_id);
  // The second condition leaves the cover alone when it is another file.
  conn.prepare("UPDATE projects SET cover_file_id = NULL WHERE id = ?1 AND cover_file_id = ?2")
      .bind_all(project_id, file_id)
      .run();
  conn.prepare("DELETE FROM files WHERE id = ?1").bind(1, file_id).run();
  // A master may lie where the user keeps it, so only its row goes; any
  // other file is removed only when it is this project's own copy.
  if (file && !file->is_master && file->project_folder) remove_owned_file(conn, file->path, *file->project_folder);
}

std::vector<MissingFile> verify_project_files(db::Connection& conn, const std::string& project_id) {
  // The outer join keeps files that have no track; an inner join would drop the project's own
  // attachments from the check.
  db::Statement statement = conn.prepare(
      "SELECT f.id, f.filename, f.file_path, f.file_type\n"
      "         FROM files f\n"
      "         LEFT JOIN tracks t ON t.id = f.track_id\n"
      "         WHERE f.project_id = ?1\n"
      "            OR t.project_id = ?1");
  statement.bind(1, project_id);
  std::vector<MissingFile> missing;
  while (auto file = next_missing_file(statement)) missing.push_back(std::move(*file));
  return missing;
}

// The two listing commands go through read_database and are marked Lane::Beside; the three that
// change something use with_database. A new command should follow the same split.
void register_files_commands(CommandRegistry& registry) {
  registry.add({"get_project_files", {"projectId"}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  const std::string project_id = call.args.text("projectId");
                  return read_database(call.state, [&](db::DatabaseHandle& database) {
                    Json list = Json::array();
                    for (const ProjectFile& file : get_project_files(database.conn, project_id)) {
                      list.push_back(to_json(file));
                    }
                    return list;
                  });
                }, Lane::Beside});
  registry.add({"add_project_file",
                {"projectId", "filePath", "fileType", "notes", "setAsCover"},
                {"state"},
                RunsOn::EventLoop,
                [](Invocation& call) {
                  const std::string project_id = call.args.text("projectId");
                  const std::string file_path = call.args.text("filePath");
                  const std::string file_type = call.args.text("fileType");
                  const auto notes = call.args.optional_text("notes");
                  const bool set_as_cover = call.args.boolean("setAsCover");
                  // The lookup, the count, the choice of name, the copy and the insert all run
                  // inside this one database call, so a large file holds it for as long as the
                  // copy takes.
                  return with_database(call.state, [&](db::DatabaseHandle& database) {
                    return to_json(
                        add_project_file(database.conn, project_id, file_path, file_type, notes, set_as_cover));
                  });
                }});
  registry.add({"set_project_cover", {"projectId", "fileId"}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  const std::string project_id = call.args.text("projectId");
                  const std::string file_id = call.args.text("fileId");
                  return with_database(call.state, [&](db::DatabaseHandle& database) {
                    set_project_cover(database.conn, project_id, file_id);
                    return Json();
                  });
                }});
  registry.add({"remove_project_file", {"fileId", "projectId"}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  const std::string file_id = call.args.text("fileId");
                  const std::string project_id = call.args.text("projectId");
                  return with_database(call.state, [&](db::DatabaseHandle& database) {
                    remove_project_file(database.conn, file_id, project_id);
                    return Json();
                  });
                }});
  registry.add({"verify_project_files", {"projectId"}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  const std::string project_id = call.args.text("projectId");
                  return read_database(call.state, [&](db::DatabaseHandle& database) {
                    Json list = Json::array();
                    for (const MissingFile& file : verify_project_files(database.conn, project_id)) {
                      list.push_back(to_json(file));
                    }
                    return list;
                  });
                }, Lane::Beside});
}

}  // namespace nubo
