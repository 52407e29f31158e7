#include "main/registration.hpp"

#include "commands/files/project_file_commands.hpp"
#include "commands/projects/project_commands.hpp"

namespace nubo {

CommandRegistry build_command_registry() {
  CommandRegistry registry;
  register_projects_commands(registry);
  register_files_commands(registry);
  return registry;
}

}  // namespace nubo
