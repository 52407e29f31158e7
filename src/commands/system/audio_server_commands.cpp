#include "commands/system/audio_server_commands.hpp"

#include "commands/system/audio_files.hpp"
#include "commands/system/audio_server.hpp"

namespace nubo {

Json get_audio_server_port() {
  // Read on every call, so a broken config.json is reported even once the
  // server runs; the folder matters only to the call that starts it.
  const std::string library_path = read_library_path();
  const AudioServerInfo info = process_audio_server().get_or_start(library_path);
  return Json::array({info.port, info.token});
}

void register_audio_server_commands(CommandRegistry& registry) {
  registry.add({"get_audio_server_port", {}, {"app"}, RunsOn::EventLoop,
                [](Invocation&) { return get_audio_server_port(); }});
}

}  // namespace nubo
