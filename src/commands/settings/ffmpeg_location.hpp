#pragma once
// Where the FFmpeg program is: the path the configuration holds.

#include <string>

namespace nubo::settings {

// The one text every failure to find FFmpeg gives.
inline constexpr const char* kFfmpegNotConfigured =
    "ffmpeg is not configured. Please install or set the path in Settings.";

// The configured `ffmpeg_path` exactly as stored (not trimmed, not tested for
// existence). Throws CommandError with kFfmpegNotConfigured when the
// configuration cannot be found, read or parsed, or holds no path or an empty one.
std::string get_ffmpeg_path();

}  // namespace nubo::settings
