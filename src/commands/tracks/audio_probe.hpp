#pragma once
// The facts of an audio file that ffprobe reports for its first audio stream.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nubo::tracks {

struct AudioProbe {
  std::optional<double> duration_seconds;
  std::optional<std::int32_t> sample_rate;
  std::optional<std::int32_t> bit_depth;
  std::optional<std::int32_t> channels;
};

// Runs "ffprobe" (found along PATH, no shell) on `path`. Any failure (not
// installed, non-zero exit, unreadable output) gives empty values, never an error.
AudioProbe probe_audio_file(const std::string& path);

// Reads ffprobe's JSON output; values that are missing or of another kind stay empty.
AudioProbe parse_ffprobe_output(std::string_view output);

}  // namespace nubo::tracks
