#include "main/registration.hpp"

#include "commands/project_metadata/register_project_metadata_commands.hpp"
#include "commands/tracks/register_tracks_commands.hpp"

namespace nubo {

CommandRegistry build_command_registry() {
  CommandRegistry registry;
  register_tracks_commands(registry);
  register_project_metadata_commands(registry);
  return registry;
}

}  // namespace nubo
