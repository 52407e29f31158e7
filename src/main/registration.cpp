#include "main/registration.hpp"

namespace nubo {

CommandRegistry build_command_registry() {
  CommandRegistry registry;
  return registry;
}

}  // namespace nubo
