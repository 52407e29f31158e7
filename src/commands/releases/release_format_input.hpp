#pragma once
// One output format of a release, as the page sends it and as a build reads it back.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json_read.hpp"

namespace nubo::releases {

struct ReleaseFormatInput {
  std::string format;
  std::optional<std::int32_t> bitrate;      // kbit/s
  std::optional<std::int32_t> bit_depth;    // bits per sample
  std::optional<std::int32_t> sample_rate;  // Hz
  bool normalize = false;
  std::optional<double> lufs_target;  // integrated loudness target, LUFS

  bool operator==(const ReleaseFormatInput&) const = default;
};

// Decodes one element of a `formats` argument from an object or a six-element
// array; throws JsonReadError with the reader's text on any mismatch.
ReleaseFormatInput decode_release_format_input(const Json& value);

}  // namespace nubo::releases
