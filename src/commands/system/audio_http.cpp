/*
 * Reads one HTTP request from a connected socket, checks it and writes the response.
 * serve_audio_connection collects the head; answer_audio_request parses the first line, compares
 * the token, places the path in the library and picks a status, and the file helpers plan and
 * stream the body. Output goes through a sink, so answer_audio_request itself needs no socket. Its
 * checks run in a fixed order, and the first that fails decides the error sent.
 */
#include "commands/system/audio_http.hpp"

#include <poll.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>

#include "core/percent_decode.hpp"
#include "core/utf8.hpp"
#include "core/white_space.hpp"

namespace nubo {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kRequestBufferSize = 4096;

std::string_view strip_line_end(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// Only ASCII letters can lower-case into "range:", so an ASCII comparison
// matches exactly the lines that full Unicode lower-casing would.
bool begins_with_range_name(std::string_view line) {
  static constexpr std::string_view kName = "range:";
  if (line.size() < kName.size()) return false;
  for (std::size_t i = 0; i < kName.size(); ++i) {
    char c = line[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kName[i]) return false;
  }
  return true;
}

const char* reason_for(int status) {
  switch (status) {
    case 400: return "Bad Request";
    case 404: return "Not Found";
    default: return "Forbidden";
  }
}

// Content-Length: 0 tells the client that no body follows, so it need not wait for the connection
// to close.
std::string error_head(int status) {
  return "HTTP/1.1 " + std::to_string(status) + " " + reason_for(status) + "\r\nContent-Length: 0\r\n\r\n";
}

// A missing header, another unit and an unreadable start all give nullopt, and plan_span then
// serves the whole file. The unit is matched case-sensitively after trimming: " bytes=0-99" is a
// range, "Bytes=0-99" is not.
std::optional<ByteRange> requested_range(std::string_view request) {
  const auto line = find_range_header(request);
  if (!line) return std::nullopt;
  const auto value = header_value(*line);
  if (!value) return std::nullopt;
  const std::string_view value_text = trim_white_space(*value);
  static constexpr std::string_view kUnit = "bytes=";
  if (value_text.substr(0, kUnit.size()) != kUnit) return std::nullopt;
  return parse_range_spec(value_text.substr(kUnit.size()));
}

// Here size is the whole file's and plan.length the body's: bytes 900 to 999 of 1000 give
// Content-Length 100 and Content-Range "bytes 900-999/1000".
std::string success_head(const SpanPlan& plan, const std::string& content_type, std::uint64_t size) {
  switch (plan.kind) {
    case SpanPlan::Kind::Partial:
      return "HTTP/1.1 206 Partial Content\r\nContent-Type: " + content_type +
             "\r\nContent-Length: " + std::to_string(plan.length) + "\r\nContent-Range: bytes " +
             std::to_string(plan.start) + "-" + std::to_string(plan.end) + "/" + std::to_string(size) +
             "\r\nAccept-Ranges: bytes\r\nAccess-Control-Allow-Origin: *\r\n\r\n";
    case SpanPlan::Kind::Unsatisfiable:
      return "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" + std::to_string(size) +
             "\r\nContent-Length: 0\r\nAccess-Control-Allow-Origin: *\r\n\r\n";
    case SpanPlan::Kind::Whole:
      break;
  }
  return "HTTP/1.1 200 OK\r\nContent-Type: " + content_type + "\r\nContent-Length: " + std::to_string(plan.length) +
         "\r\nAccept-Ranges: bytes\r\nAccess-Control-Allow-Origin: *\r\n\r\n";
}

// Reads what the peer has already sent beyond the request, so that closing
// does not reset the connection under a response still in flight.
void drain_unread(int connection) {
  std::array<char, 4096> sink{};
  // The reads do not wait, and the cap of 16 rounds of 4096 bytes, 64 KiB in all, keeps a peer
  // that goes on sending from holding the thread.
  for (int rounds = 0; rounds < 16; ++rounds) {
    const ssize_t got = ::recv(connection, sink.data(), sink.size(), MSG_DONTWAIT);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
  }
}

}  // namespace

std::optional<std::string_view> find_range_header(std::string_view request) {
  while (!request.empty()) {
    const std::size_t feed = request.find('\n');
    const std::string_view line =
        feed == std::string_view::npos ? request : strip_line_end(request.substr(0, feed));
    if (begins_with_range_name(line)) return line;
    if (feed == std::string_view::npos) break;
    request.remove_prefix(feed + 1);
  }
  return std::nullopt;
}

std::optional<std::string_view> header_value(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  return line.substr(colon + 1);
}

bool answer_audio_request(std::string_view request_bytes, const std::string& root, const std::string& token,
                          const ChunkSink& send) {
  const auto send_text = [&](const std::string& text) { return send(text.data(), text.size()); };
  // request_line, fields and target below are views into this string, so it must outlive them and
  // stay unchanged.
  const std::string request = utf8_lossy(request_bytes);

  const std::size_t feed = request.find('\n');
  const std::string_view request_line =
      feed == std::string::npos ? std::string_view(request) : strip_line_end(std::string_view(request).substr(0, feed));
  const std::vector<std::string_view> fields = split_white_space(request_line);
  if (fields.size() < 2) return send_text(error_head(400));
  const std::string_view target = fields[1];

  // The closing slash is part of the comparison, so a longer first segment that merely begins with
  // the token does not match. The comparison comes before decoding, so the token must arrive
  // unescaped.
  const std::string prefix = "/" + token + "/";
  if (target.substr(0, prefix.size()) != prefix) return send_text(error_head(403));
  const std::optional<std::string> decoded = percent_decode(target.substr(prefix.size()));
  if (!decoded) return send_text(error_head(400));

  // Joining to "/" makes the decoded text absolute with or without a leading slash: "m/a.mp3" and
  // "/m/a.mp3" both name /m/a.mp3, and the working directory plays no part.
  const ResolvedPath file = resolve_in_library(fs::path("/") / *decoded, fs::path(root));
  if (file.placement == Placement::Missing) return send_text(error_head(404));
  if (file.placement == Placement::Outside) return send_text(error_head(403));

  // The canonical name decides the type, so a link gets the type of the file it points to.
  const std::string content_type = content_type_for(file.canonical);
  const std::optional<OpenedFile> opened = open_served_file(file.canonical);
  if (!opened) return send_text(error_head(404));

  const SpanPlan plan = plan_span(requested_range(request), opened->size);
  if (!send_text(success_head(plan, content_type, opened->size))) return false;
  if (plan.kind == SpanPlan::Kind::Unsatisfiable) return true;
  return stream_file_span(opened->fd.get(), plan.start, plan.length, send);
}

namespace {

// Whether `head` holds a blank line (bare line feeds end lines too): the end of a request's head.
bool head_complete(std::string_view head) {
  // For "GET / HTTP/1.1\r\n\r\n" the first line is not empty; the second is just "\r", which
  // strips to nothing and ends the head. Text after the last line feed is not judged until its own
  // feed arrives.
  std::size_t start = 0;
  for (std::size_t feed = head.find('\n'); feed != std::string_view::npos; feed = head.find('\n', start)) {
    if (strip_line_end(head.substr(start, feed - start)).empty()) return true;
    start = feed + 1;
  }
  return false;
}

// The request's head, read until its blank line, a full buffer, or the peer's
// end; none when the time runs out first or nothing arrives.
std::optional<std::string> read_request_head(int connection, std::chrono::milliseconds limit) {
  using Clock = std::chrono::steady_clock;
  // One deadline covers the whole head; a limit per read would start afresh with each byte of a
  // trickling peer.
  const auto deadline = Clock::now() + limit;
  std::string head;
  std::array<char, kRequestBufferSize> buffer{};
  while (head.size() < kRequestBufferSize && !head_complete(head)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return std::nullopt;
    pollfd readable{connection, POLLIN, 0};
    const int ready = ::poll(&readable, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    // Asks only for the room left, so head cannot grow past kRequestBufferSize. If the readiness
    // poll reported is gone by now, MSG_DONTWAIT gives EAGAIN and another poll instead of a block
    // past the deadline.
    const ssize_t got = ::recv(connection, buffer.data(), kRequestBufferSize - head.size(), MSG_DONTWAIT);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;  // the peer finished sending: answer what came
    head.append(buffer.data(), static_cast<std::size_t>(got));
  }
  if (head.empty()) return std::nullopt;
  return head;
}

}  // namespace

void serve_audio_connection(int connection, const std::string& root, const std::string& token,
                            std::chrono::milliseconds request_limit, std::chrono::milliseconds stall_limit) {
  const std::optional<std::string> request = read_request_head(connection, request_limit);
  if (!request) return;
  const bool complete = answer_audio_request(*request, root, token, [&](const char* data, std::size_t size) {
    return send_all(connection, data, size, stall_limit);
  });
  // An error response that was written in full counts as complete too. After a failed or stalled
  // write there is no whole response left to protect, so draining is skipped.
  if (complete) drain_unread(connection);
}

}  // namespace nubo
