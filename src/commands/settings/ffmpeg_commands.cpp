/*
 * Connects the FFmpeg lookup, check and installation to the command registry, wrapping their
 * results as JSON.
 */
#include "commands/settings/ffmpeg_commands.hpp"

#include "commands/settings/ffmpeg_install.hpp"
#include "commands/settings/ffmpeg_location.hpp"

namespace nubo::settings {

bool check_ffmpeg() { return ffmpeg_runs(get_ffmpeg_path()); }

void register_ffmpeg_commands(CommandRegistry& registry) {
  registry.add({"get_ffmpeg_path", {}, {"app"}, RunsOn::EventLoop, [](Invocation&) { return Json(get_ffmpeg_path()); }, Lane::Beside});
  registry.add({"check_ffmpeg", {}, {"app"}, RunsOn::EventLoop, [](Invocation&) { return Json(check_ffmpeg()); }});
  // Goes to the task pool because downloading, unpacking and test-running would hold up the event
  // loop for long.
  registry.add({"install_ffmpeg", {}, {"app"}, RunsOn::TaskPool,
                [](Invocation& call) { return to_json(install_ffmpeg(call.app, build_ffmpeg_download())); }});
}

}  // namespace nubo::settings
