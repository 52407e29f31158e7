/*
 * Builds the table of commands by passing one registry through the register function of each area
 * in turn, then hands it to the caller by value, so each call yields a registry of its own and
 * nothing is shared.
 */
#include "main/registration.hpp"

#include "commands/export/build_release.hpp"
#include "commands/files/project_file_commands.hpp"
#include "commands/jobs/jobs.hpp"
#include "commands/projects/project_commands.hpp"
#include "commands/releases/releases.hpp"
#include "commands/settings/settings_commands.hpp"
#include "database/init_database.hpp"

namespace nubo {

CommandRegistry build_command_registry() {
  CommandRegistry registry;
  register_settings_commands(registry);
  register_database_commands(registry);
  register_projects_commands(registry);
  register_files_commands(registry);
  releases::register_releases_commands(registry);
  exporting::register_export_commands(registry);
  jobs::register_jobs_commands(registry);
  return registry;
}

}  // namespace nubo
