#pragma once
// The page's command for the audio server.

#include "contract/command.hpp"
#include "core/json_read.hpp"

namespace nubo {

// [port, token] of the process's audio server, started on the first call with
// the library folder that config.json names then.
Json get_audio_server_port();

// Adds get_audio_server_port.
void register_audio_server_commands(CommandRegistry& registry);

}  // namespace nubo
