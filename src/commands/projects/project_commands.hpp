#pragma once
// The project commands: list, read, create with the folder tree, change and
// delete projects.

#include <optional>
#include <string>
#include <vector>

#include "commands/projects/project_records.hpp"
#include "contract/command.hpp"
#include "database/database_handle.hpp"

namespace nubo {

// Every project, latest `modified_date` first, as the list's JSON text.
std::string get_projects_json(db::Connection& conn);

// The project with that id; "Query returned no rows" when there is none.
Project get_project(db::Connection& conn, const std::string& id);

// Creates a folder of its own under "<library>/projects" with its four
// subfolders, then the row.
Project create_project(db::Connection& conn, const std::string& name, const std::string& project_type,
                       const std::string& library_path, const std::optional<std::string>& primary_artist_id,
                       const std::optional<std::string>& notes);

// Sets the given fields and `modified_date`; runs nothing when no field is given.
void update_project(db::Connection& conn, const std::string& id, db::Changes<Project> changes);

// Deletes the row, then the project's folder when it is the project's own.
void delete_project(db::DatabaseHandle& database, const std::string& id);

// Adds get_projects, get_project, create_project, update_project, delete_project.
void register_projects_commands(CommandRegistry& registry);

}  // namespace nubo
