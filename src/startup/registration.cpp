/*
 * Assembles the program's command table by passing one registry, empty at first, through the
 * register function of each domain in turn. The domains define their commands in their own
 * sources, and this is where they are brought together.
 */
#include "startup/registration.hpp"

#include "commands/artists/artist_commands.hpp"
#include "commands/backup/backup_commands.hpp"
#include "commands/contacts/contact_commands.hpp"
#include "commands/export/build_release.hpp"
#include "commands/files/project_file_commands.hpp"
#include "commands/jobs/jobs.hpp"
#include "commands/library/init_database.hpp"
#include "commands/project_metadata/register_project_metadata_commands.hpp"
#include "commands/projects/project_commands.hpp"
#include "commands/releases/releases.hpp"
#include "commands/settings/ffmpeg_commands.hpp"
#include "commands/settings/settings_commands.hpp"
#include "commands/system/audio_server_commands.hpp"
#include "commands/system/desktop_commands.hpp"
#include "commands/tasks/task_commands.hpp"
#include "commands/tracks/register_tracks_commands.hpp"
#include "commands/vendors/vendor_commands.hpp"

namespace nubo {

// The registry is filled by reference and returned by value, so each call builds a separate one
// and nothing is shared between callers. A new domain needs both its header above and its call
// here; without the call its commands do not reach the table.
CommandRegistry build_command_registry() {
  CommandRegistry registry;
  register_settings_commands(registry);
  settings::register_ffmpeg_commands(registry);
  register_database_commands(registry);
  register_projects_commands(registry);
  register_files_commands(registry);
  releases::register_releases_commands(registry);
  exporting::register_export_commands(registry);
  jobs::register_jobs_commands(registry);
  register_tracks_commands(registry);
  register_project_metadata_commands(registry);
  register_artists_commands(registry);
  register_contacts_commands(registry);
  register_vendors_commands(registry);
  register_tasks_commands(registry);
  register_backup_commands(registry);
  register_desktop_commands(registry);
  register_audio_server_commands(registry);
  return registry;
}

}  // namespace nubo
