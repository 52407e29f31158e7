#include "commands/settings/ffmpeg_location.hpp"

#include <exception>

#include "commands/settings/config_file.hpp"
#include "core/errors.hpp"

namespace nubo::settings {

std::string get_ffmpeg_path() {
  try {
    const AppConfig config = read_config_file();
    if (config.ffmpeg_path && !config.ffmpeg_path->empty()) return *config.ffmpeg_path;
  } catch (const std::exception&) {
    // Whatever kept the configuration from being read, the page hears one text.
  }
  throw CommandError(kFfmpegNotConfigured);
}

}  // namespace nubo::settings
