#include "main/registration.hpp"

#include "commands/backup/backup_commands.hpp"
#include "commands/files/project_file_commands.hpp"
#include "commands/projects/project_commands.hpp"
#include "commands/system/desktop_commands.hpp"

namespace nubo {

CommandRegistry build_command_registry() {
  CommandRegistry registry;
  register_projects_commands(registry);
  register_files_commands(registry);
  register_backup_commands(registry);
  register_desktop_commands(registry);
  return registry;
}

}  // namespace nubo
