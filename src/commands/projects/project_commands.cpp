/*
 * Keeps the rows of the projects table and the project folders on disk in step. Creating makes the
 * folders before the row, and deleting removes the row before the folder, so a failure in the
 * first step leaves the second undone. Both use the folder paths stored in the table to avoid
 * touching a folder that belongs to another project. The handlers at the end read their arguments,
 * then run these functions inside a database callback; the two reading commands use read_database,
 * the three changing ones with_database.
 */
#include "commands/projects/project_commands.hpp"

#include <filesystem>

#include "commands/projects/project_folder_choice.hpp"
#include "commands/projects/project_folder_guard.hpp"
#include "core/clock.hpp"
#include "core/given_paths.hpp"
#include "core/os_error.hpp"

namespace nubo {

namespace fs = std::filesystem;

namespace {

constexpr const char* kProjectSubfolders[] = {"tracks", "artwork", "documents", "exports"};

// Missing parents are created as well, so the first project also gets its library's "projects"
// folder. A directory that already exists is not an error.
void create_folder(const std::string& path) {
  std::error_code error;
  fs::create_directories(fs::path(path), error);
  if (error) throw CommandError("Failed to create folder " + path + ": " + os_error_text(error));
}

// Gives nothing both when the id has no row and when the lookup fails. delete_project then still
// tries to delete the row but leaves the disk alone.
std::optional<std::string> project_folder(db::Connection& conn, const std::string& id) {
  try {
    db::Statement statement = conn.prepare("SELECT folder_path FROM projects WHERE id = ?1");
    statement.bind(1, id);
    if (!statement.step()) return std::nullopt;
    return statement.text(0);
  } catch (const db::DatabaseError&) {
    return std::nullopt;
  }
}

// Rows without a folder path are skipped. Database errors pass through: may_remove_folder turns
// them into "keep the files", while create_project lets them stop the creation.
std::vector<std::string> all_project_folders(db::Connection& conn) {
  db::Statement statement = conn.prepare("SELECT folder_path FROM projects");
  std::vector<std::string> folders;
  while (statement.step()) {
    if (auto folder = statement.optional_text(0)) folders.push_back(std::move(*folder));
  }
  return folders;
}

// A shared folder, or the "projects" folder itself, would take other
// projects' files with it; any doubt keeps the files.
bool may_remove_folder(db::DatabaseHandle& database, const std::string& folder) {
  try {
    // The root is the "projects" folder beside the database file: for "/lib/app.db" it is
    // "/lib/projects". A project folder stored anywhere else fails the check and stays on disk.
    const fs::path projects_root = database.path.parent_path() / "projects";
    return project_folder_is_own(folder, projects_root, all_project_folders(database.conn));
  } catch (const db::DatabaseError&) {
    return false;
  }
}

void remove_project_folder(const std::string& folder) {
  std::error_code error;
  // The status follows links, so a dangling link counts as nothing there. A path that cannot be
  // examined also ends here without an exception.
  if (!fs::exists(fs::status(fs::path(folder), error)) || error) return;  // nothing there to remove
  fs::remove_all(fs::path(folder), error);
  if (error) {
    throw CommandError("Project deleted from database but folder removal failed: " + os_error_text(error));
  }
}

}  // namespace

std::string get_projects_json(db::Connection& conn) {
  return db::select_records_json(conn, kProjectTable, "ORDER BY modified_date DESC");
}

Project get_project(db::Connection& conn, const std::string& id) {
  return db::select_record(conn, kProjectTable, "WHERE id = ?1", id);
}

Project create_project(db::Connection& conn, const std::string& name, const std::string& project_type,
                       const std::string& library_path, const std::optional<std::string>& primary_artist_id,
                       const std::optional<std::string>& notes) {
  Project project;
  // No line below sets the id, the dates or the created_by and modified_by values, so whatever
  // they hold at the insert comes from this call.
  db::stamp_created(project, now_rfc3339());
  project.name = name;
  project.type = project_type;
  project.status = "planning";
  // Passing the stored folders as well as looking at the disk keeps a path reserved for its
  // project even when its folder is currently missing.
  project.folder_path = new_project_folder(library_path, name, all_project_folders(conn));
  project.primary_artist_id = primary_artist_id;
  project.notes = notes;

  // Folders come before the row: if one cannot be made, the exception leaves here and no row is
  // inserted for an incomplete tree.
  create_folder(project.folder_path);
  for (const char* subfolder : kProjectSubfolders) create_folder(project.folder_path + "/" + subfolder);

  db::insert_record(conn, kProjectTable, project);
  return project;
}

void update_project(db::Connection& conn, const std::string& id, db::Changes<Project> changes) {
  db::update_stamped(conn, id, std::move(changes), now_rfc3339());
}

void delete_project(db::DatabaseHandle& database, const std::string& id) {
  // The path must be read while the row still exists, since it is stored nowhere else that this
  // function looks.
  const std::optional<std::string> folder = project_folder(database.conn, id);
  db::delete_record(database.conn, kProjectTable, id);
  // This check has to follow the row's deletion. It compares the folder with those of all
  // remaining rows, and the project's own row would otherwise match and make its folder look
  // shared, so it would never be removed.
  if (folder && may_remove_folder(database, *folder)) remove_project_folder(*folder);
}

void register_projects_commands(CommandRegistry& registry) {
  registry.add({"get_projects", {}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  // The list is already JSON text, so it is wrapped as text instead of being
                  // returned as a Json value like the other replies.
                  return CommandResult::json_text(read_database(
                      call.state, [](db::DatabaseHandle& database) { return get_projects_json(database.conn); }));
                }, Lane::Beside});
  registry.add({"get_project", {"id"}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  const std::string id = call.args.text("id");
                  return read_database(call.state, [&](db::DatabaseHandle& database) {
                    return db::record_json(get_project(database.conn, id), kProjectTable);
                  });
                }, Lane::Beside});
  registry.add({"create_project",
                {"name", "projectType", "libraryPath", "primaryArtistId", "notes"},
                {"state"},
                RunsOn::EventLoop,
                [](Invocation& call) {
                  const std::string name = call.args.text("name");
                  const std::string project_type = call.args.text("projectType");
                  const std::string library_path = call.args.text("libraryPath");
                  const auto primary_artist_id = call.args.optional_text("primaryArtistId");
                  const auto notes = call.args.optional_text("notes");
                  return with_database(call.state, [&](db::DatabaseHandle& database) {
                    // Runs before anything is created, so a library path it rejects with an
                    // exception leaves neither folders nor a row. It is given the database's own
                    // directory, the same one from which may_remove_folder derives its root.
                    require_library_folder(library_path, database.path.parent_path());
                    return db::record_json(
                        create_project(database.conn, name, project_type, library_path, primary_artist_id, notes),
                        kProjectTable);
                  });
                }});
  registry.add({"update_project",
                {"id", "name", "projectType", "status", "primaryArtistId", "notes"},
                {"state"},
                RunsOn::EventLoop,
                [](Invocation& call) {
                  const std::string id = call.args.text("id");
                  // folder_path is not among the changes offered, so renaming a project changes
                  // the stored name only; its folder keeps the name chosen at creation.
                  db::Changes<Project> changes(kProjectTable);
                  changes.give(&Project::name, call.args.optional_text("name"));
                  changes.give(&Project::type, call.args.optional_text("projectType"));
                  changes.give(&Project::status, call.args.optional_text("status"));
                  db::give_clearing(changes, &Project::primary_artist_id, call.args.optional_text("primaryArtistId"));
                  changes.give(&Project::notes, call.args.optional_text("notes"));
                  return with_database(call.state, [&](db::DatabaseHandle& database) {
                    update_project(database.conn, id, changes);
                    return Json();
                  });
                }});
  registry.add({"delete_project", {"id"}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  const std::string id = call.args.text("id");
                  // The callback refers to the local `id` by reference, so it must finish before
                  // this handler returns. The same holds for the other handlers here that capture
                  // locals.
                  return with_database(call.state, [&](db::DatabaseHandle& database) {
                    delete_project(database, id);
                    return Json();
                  });
                }});
}

}  // namespace nubo
