#include "commands/settings/ffmpeg_commands.hpp"

#include "commands/settings/ffmpeg_install.hpp"

namespace nubo::settings {

void register_ffmpeg_commands(CommandRegistry& registry) {
  registry.add({"install_ffmpeg", {}, {"app"}, RunsOn::TaskPool,
                [](Invocation& call) { return to_json(install_ffmpeg(call.app, build_ffmpeg_download())); }});
}

}  // namespace nubo::settings
