#pragma once
// Registration of the FFmpeg commands: locate, check and install.

#include <filesystem>

#include "contract/command.hpp"

namespace nubo::settings {

// True when the configured FFmpeg runs `-version` with exit code 0; the
// not-configured error of get_ffmpeg_path when there is no path.
bool check_ffmpeg();

// get_ffmpeg_path, check_ffmpeg, install_ffmpeg.
void register_ffmpeg_commands(CommandRegistry& registry);

}  // namespace nubo::settings
