#include "main/registration.hpp"

#include "commands/system/audio_server_commands.hpp"

namespace nubo {

CommandRegistry build_command_registry() {
  CommandRegistry registry;
  register_audio_server_commands(registry);
  return registry;
}

}  // namespace nubo
