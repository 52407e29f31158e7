#pragma once
// The audiostream URI scheme without the window: what a request to
// "audiostream://localhost<percent-encoded path>" is answered with. The host
// runs it off the GTK thread and hands the response to WebKit.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "commands/system/audio_files.hpp"

namespace nubo {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct AudioStreamResponse {
  int status = 200;
  HeaderList headers;
  // The body: `length` bytes of `file` from `start`; no file for an empty body.
  std::optional<OpenedFile> file;
  std::uint64_t start = 0;
  std::uint64_t length = 0;
};

// A request that passed the checks, left for the serving step.
struct AudioStreamJob {
  std::filesystem::path file;  // canonical, inside the library
  std::string content_type;
  std::optional<ByteRange> range;
};

// Checks the URI and the Range header's value (when the request has one):
// an answer at once (status-only 404 or 403) or the job to serve. config.json
// is read for every request, so a new library folder holds from the next one.
std::variant<AudioStreamResponse, AudioStreamJob> check_audiostream_request(
    std::string_view uri, const std::optional<std::string>& range_header);

// Opens the job's file and plans the body: 200, 206, 416, or 404 with
// Access-Control-Allow-Origin when the file cannot be opened or measured.
AudioStreamResponse serve_audio_stream(const AudioStreamJob& job);

// Both steps.
AudioStreamResponse handle_audiostream_request(std::string_view uri, const std::optional<std::string>& range_header);

}  // namespace nubo
