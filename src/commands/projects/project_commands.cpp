#include "commands/projects/project_commands.hpp"

#include <filesystem>

#include "commands/projects/project_folder_guard.hpp"
#include "core/clock.hpp"
#include "core/ids.hpp"
#include "core/names.hpp"
#include "core/os_error.hpp"
#include "database/set_list.hpp"

namespace nubo {

namespace fs = std::filesystem;

namespace {

constexpr const char* kProjectSubfolders[] = {"tracks", "artwork", "documents", "exports"};

std::string project_folder_path(const std::string& library_path, const std::string& slug) {
  std::string library = library_path;
  while (!library.empty() && library.back() == '/') library.pop_back();
  return library + "/projects/" + slug;
}

void create_folder(const std::string& path) {
  std::error_code error;
  fs::create_directories(fs::path(path), error);
  if (error) throw CommandError("Failed to create folder " + path + ": " + os_error_text(error));
}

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
    const fs::path projects_root = database.path.parent_path() / "projects";
    return project_folder_is_own(folder, projects_root, all_project_folders(database.conn));
  } catch (const db::DatabaseError&) {
    return false;
  }
}

void remove_project_folder(const std::string& folder) {
  std::error_code error;
  if (!fs::exists(fs::status(fs::path(folder), error)) || error) return;  // nothing there to remove
  fs::remove_all(fs::path(folder), error);
  if (error) {
    throw CommandError("Project deleted from database but folder removal failed: " + os_error_text(error));
  }
}

}  // namespace

std::vector<Project> get_projects(db::Connection& conn) {
  db::Statement statement =
      conn.prepare(std::string(kProjectColumns) + "         FROM projects ORDER BY modified_date DESC");
  std::vector<Project> projects;
  while (statement.step()) projects.push_back(project_from_row(statement));
  return projects;
}

Project get_project(db::Connection& conn, const std::string& id) {
  db::Statement statement = conn.prepare(std::string(kProjectColumns) + "         FROM projects WHERE id = ?1");
  statement.bind(1, id);
  if (!statement.step()) throw db::no_rows_error();
  return project_from_row(statement);
}

Project create_project(db::Connection& conn, const std::string& name, const std::string& project_type,
                       const std::string& library_path, const std::optional<std::string>& primary_artist_id,
                       const std::optional<std::string>& notes) {
  const std::string id = new_id();
  const std::string now = now_rfc3339();
  const std::string folder = project_folder_path(library_path, folder_slug(name));

  create_folder(folder);
  for (const char* subfolder : kProjectSubfolders) create_folder(folder + "/" + subfolder);

  conn.prepare(
          "INSERT INTO projects (id, name, type, status, folder_path, primary_artist_id,\n"
          "         notes, created_date, modified_date, created_by, modified_by)\n"
          "         VALUES (?1, ?2, ?3, 'planning', ?4, ?5, ?6, ?7, ?7, 'nubo', 'nubo')")
      .bind_all(id, name, project_type, folder, primary_artist_id, notes, now)
      .run();

  return Project{id, name, project_type, "planning", folder, primary_artist_id, std::nullopt, notes,
                 now, now, "nubo", "nubo"};
}

void update_project(db::Connection& conn, const std::string& id, const ProjectChanges& changes) {
  const std::string now = now_rfc3339();
  db::SetList set;
  set.add_if_given("name = ?", changes.name);
  set.add_if_given("type = ?", changes.project_type);
  set.add_if_given("status = ?", changes.status);
  set.add_if_given("primary_artist_id = ?", changes.primary_artist_id);
  set.add_if_given("notes = ?", changes.notes);
  if (set.empty()) return;
  set.add("modified_date = ?", now);
  set.run(conn, "UPDATE projects SET {} WHERE id = ?", id);
}

void delete_project(db::DatabaseHandle& database, const std::string& id) {
  const std::optional<std::string> folder = project_folder(database.conn, id);
  database.conn.prepare("DELETE FROM projects WHERE id = ?1").bind(1, id).run();
  if (folder && may_remove_folder(database, *folder)) remove_project_folder(*folder);
}

void register_projects_commands(CommandRegistry& registry) {
  registry.add({"get_projects", {}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  return with_database(call.state, [](db::DatabaseHandle& database) {
                    Json list = Json::array();
                    for (const Project& project : get_projects(database.conn)) list.push_back(to_json(project));
                    return list;
                  });
                }});
  registry.add({"get_project", {"id"}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  const std::string id = call.args.text("id");
                  return with_database(call.state, [&](db::DatabaseHandle& database) {
                    return to_json(get_project(database.conn, id));
                  });
                }});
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
                    return to_json(
                        create_project(database.conn, name, project_type, library_path, primary_artist_id, notes));
                  });
                }});
  registry.add({"update_project",
                {"id", "name", "projectType", "status", "primaryArtistId", "notes"},
                {"state"},
                RunsOn::EventLoop,
                [](Invocation& call) {
                  const std::string id = call.args.text("id");
                  ProjectChanges changes;
                  changes.name = call.args.optional_text("name");
                  changes.project_type = call.args.optional_text("projectType");
                  changes.status = call.args.optional_text("status");
                  changes.primary_artist_id = call.args.optional_text("primaryArtistId");
                  changes.notes = call.args.optional_text("notes");
                  return with_database(call.state, [&](db::DatabaseHandle& database) {
                    update_project(database.conn, id, changes);
                    return Json();
                  });
                }});
  registry.add({"delete_project", {"id"}, {"state"}, RunsOn::EventLoop, [](Invocation& call) {
                  const std::string id = call.args.text("id");
                  return with_database(call.state, [&](db::DatabaseHandle& database) {
                    delete_project(database, id);
                    return Json();
                  });
                }});
}

}  // namespace nubo
