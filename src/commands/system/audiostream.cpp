/*
 * Answers one request for a library file in two steps joined by an AudioStreamJob. The check
 * strips the prefix, decodes the path and places it against the library folder, which gives either
 * a bare status or a job. Serving opens the job's file, plans the span against the size found at
 * opening, and fills in status, headers and body bounds. handle_audiostream_request runs both and
 * skips serving when the check has already answered.
 */
#include "commands/system/audiostream.hpp"

#include "core/errors.hpp"
#include "core/percent_decode.hpp"

namespace nubo {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrefix = "audiostream://localhost";

AudioStreamResponse status_only(int status) {
  AudioStreamResponse response;
  response.status = status;
  return response;
}

// A header value must be visible ASCII (space included) or tabs; the unit is
// matched exactly and nothing is trimmed.
std::optional<ByteRange> stream_range(const std::optional<std::string>& header) {
  if (!header) return std::nullopt;
  for (const char c : *header) {
    const auto byte = static_cast<unsigned char>(c);
    if (!(byte == '\t' || (byte >= 0x20 && byte < 0x7F))) return std::nullopt;
  }
  static constexpr std::string_view kUnit = "bytes=";
  const std::string_view value = *header;
  // substr clamps, so a header shorter than the unit compares unequal instead of throwing.
  // "bytes=0-99" passes "0-99" on to the parser, while "Bytes=0-99" counts as no range at all.
  if (value.substr(0, kUnit.size()) != kUnit) return std::nullopt;
  return parse_range_spec(value.substr(kUnit.size()));
}

}  // namespace

std::variant<AudioStreamResponse, AudioStreamJob> check_audiostream_request(
    std::string_view uri, const std::optional<std::string>& range_header) {
  while (uri.substr(0, kPrefix.size()) == kPrefix) uri.remove_prefix(kPrefix.size());
  const std::optional<std::string> decoded = percent_decode(uri);
  if (!decoded) return status_only(404);

  std::string library;
  try {
    library = read_library_path();
  } catch (const CommandError&) {
    // Without a library folder no path can be shown to lie inside it, so the request is refused
    // rather than reported as missing.
    return status_only(403);
  }

  // The decoded path is taken as it is, not joined onto anything.
  ResolvedPath file = resolve_in_library(fs::path(*decoded), fs::path(library));
  if (file.placement == Placement::Missing) return status_only(404);
  if (file.placement == Placement::Outside) return status_only(403);

  AudioStreamJob job;
  // The type is derived from the canonical path, so this has to run before the next line moves
  // that path away.
  job.content_type = content_type_for(file.canonical);
  job.file = std::move(file.canonical);
  job.range = stream_range(range_header);
  return job;
}

AudioStreamResponse serve_audio_stream(const AudioStreamJob& job) {
  std::optional<OpenedFile> opened = open_served_file(job.file);
  if (!opened) {
    AudioStreamResponse response = status_only(404);
    response.headers = {{"Access-Control-Allow-Origin", "*"}};
    return response;
  }
  const std::uint64_t size = opened->size;
  const SpanPlan plan = plan_span(job.range, size);
  AudioStreamResponse response;
  switch (plan.kind) {
    // The only case that returns from inside the switch: start, length and file keep their
    // defaults, so the body stays empty.
    case SpanPlan::Kind::Unsatisfiable:
      response.status = 416;
      response.headers = {{"Content-Range", "bytes */" + std::to_string(size)},
                          {"Content-Length", "0"},
                          {"Access-Control-Allow-Origin", "*"}};
      return response;
    // A plan with start 0, end 99 and length 100 on a 1000-byte file gives "bytes 0-99/1000": the
    // end is inclusive and the total is the whole file's size.
    case SpanPlan::Kind::Partial:
      response.status = 206;
      response.headers = {{"Content-Type", job.content_type},
                          {"Content-Length", std::to_string(plan.length)},
                          {"Content-Range", "bytes " + std::to_string(plan.start) + "-" + std::to_string(plan.end) +
                                                "/" + std::to_string(size)},
                          {"Accept-Ranges", "bytes"},
                          {"Access-Control-Allow-Origin", "*"}};
      break;
    case SpanPlan::Kind::Whole:
      response.status = 200;
      response.headers = {{"Content-Type", job.content_type},
                          {"Content-Length", std::to_string(plan.length)},
                          {"Accept-Ranges", "bytes"},
                          {"Access-Control-Allow-Origin", "*"}};
      break;
  }
  response.start = plan.start;
  response.length = plan.length;
  // The response takes over the open file only when there are bytes to send; an empty file is
  // answered with 200 or 206 headers and no file.
  if (plan.length > 0) response.file = std::move(opened);
  return response;
}

AudioStreamResponse handle_audiostream_request(std::string_view uri, const std::optional<std::string>& range_header) {
  auto checked = check_audiostream_request(uri, range_header);
  if (auto* answer = std::get_if<AudioStreamResponse>(&checked)) return std::move(*answer);
  return serve_audio_stream(std::get<AudioStreamJob>(checked));
}

}  // namespace nubo
