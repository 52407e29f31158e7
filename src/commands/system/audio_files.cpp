/*
 * Turns a requested path and byte range into bytes on a socket, in steps that callers chain.
 * read_library_path supplies the library folder, resolve_in_library decides whether a path lies in
 * it and yields the canonical form, and open_served_file opens a file and measures it.
 * parse_range_spec and plan_span fix the start and length, which stream_file_span reads in chunks
 * and hands to a sink; send_all can serve as that sink's socket end. Nothing is kept between
 * calls.
 */
#include "commands/system/audio_files.hpp"

#include <fcntl.h>
#include <poll.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/errors.hpp"
#include "core/file_io.hpp"
#include "core/json_read.hpp"
#include "core/paths.hpp"
#include "core/utf8.hpp"

namespace nubo {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kChunkSize = 128 * 1024;

// The parser's message without its "[json.exception.parse_error.101] " tag.
std::string json_reader_text(const nlohmann::json::exception& error) {
  std::string text = error.what();
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find("] ");
    if (close != std::string::npos) text.erase(0, close + 2);
  }
  return text;
}

// Both paths must already be canonical, since components are compared literally and ".." would
// count as a name. A path that runs out first fails: /a/b is not under /a/b/c, though it is under
// itself.
bool starts_with_components(const fs::path& path, const fs::path& root) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

// Writes value only on success, so the caller's default survives a bad number. One leading "+" is
// dropped; a second one fails as a non-digit.
bool parse_unsigned(std::string_view text, std::uint64_t& value) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  std::uint64_t result = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, because unsigned arithmetic wraps silently. With
    // 1844674407370955161 read so far, a digit 5 gives exactly 2^64-1 and passes; for a 6 the
    // bound drops to 1844674407370955160 and the number is refused.
    if (result > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return false;
    result = result * 10 + digit;
  }
  value = result;
  return true;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string read_library_path() {
  const fs::path config = app_data_dir() / "config.json";
  const std::string text = read_whole_file(config);
  if (const std::string fault = utf8_error(text); !fault.empty()) {
    throw CommandError("stream did not contain valid UTF-8: " + fault);
  }
  if (const std::string fault = json_depth_fault(text); !fault.empty()) throw CommandError(fault);
  nlohmann::json value;
  try {
    value = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& error) {
    throw CommandError(json_reader_text(error));
  }
  if (!value.is_object()) throw CommandError("No library_path");
  const auto member = value.find("library_path");
  if (member == value.end() || !member->is_string()) throw CommandError("No library_path");
  return member->get<std::string>();
}

ResolvedPath resolve_in_library(const fs::path& path, const fs::path& root) {
  // The kernel would stop reading a name at a NUL byte and so name another
  // file; such a path names nothing.
  const std::string& text = path.native();
  if (text.empty() || text.find('\0') != std::string::npos) return {Placement::Missing, {}};

  std::error_code error;
  const fs::path canonical_root = fs::canonical(root, error);
  // Without a resolved root nothing can be shown to lie inside it, so the path is refused.
  if (error) return {Placement::Outside, {}};
  fs::path canonical = fs::canonical(path, error);
  if (!error) {
    if (!starts_with_components(canonical, canonical_root)) return {Placement::Outside, {}};
    return {Placement::Inside, std::move(canonical)};
  }
  // Nothing there: still refuse a path that would have left the library, so
  // that answers do not tell which files exist outside it.
  const fs::path absolute = fs::absolute(path, error);
  if (error) return {Placement::Missing, {}};
  // weakly_canonical resolves the part that exists and normalizes the rest as text. With root /m,
  // the path /m/../x/none becomes /x/none and is Outside, while /m/none stays Missing.
  const fs::path would_be = fs::weakly_canonical(absolute, error);
  if (!error && !starts_with_components(would_be, canonical_root)) return {Placement::Outside, {}};
  return {Placement::Missing, {}};
}

std::string content_type_for(const fs::path& file) {
  // Only the last suffix counts: "a.b.MP3" gives "mp3". A file named just ".mp3" has no extension
  // for std::filesystem and gets the default type.
  std::string extension = file.extension().string();
  if (!extension.empty()) extension.erase(0, 1);  // the dot
  std::transform(extension.begin(), extension.end(), extension.begin(), ascii_lower);
  if (extension == "mp3") return "audio/mpeg";
  if (extension == "wav") return "audio/wav";
  if (extension == "aac") return "audio/aac";
  if (extension == "m4a") return "audio/mp4";
  if (extension == "ogg") return "audio/ogg";
  if (extension == "opus") return "audio/ogg; codecs=opus";
  if (extension == "flac") return "audio/flac";
  if (extension == "aif" || extension == "aiff") return "audio/x-aiff";
  return "application/octet-stream";
}

std::optional<ByteRange> parse_range_spec(std::string_view text) {
  const std::size_t dash = text.find('-');
  ByteRange range;
  // Without a dash, substr(0, npos) takes the whole text. A leading dash, as in "-500", leaves an
  // empty start and so yields no range at all.
  if (!parse_unsigned(text.substr(0, dash), range.start)) return std::nullopt;
  std::uint64_t end = 0;
  if (dash != std::string_view::npos && parse_unsigned(text.substr(dash + 1), end)) range.end = end;
  return range;
}

SpanPlan plan_span(const std::optional<ByteRange>& range, std::uint64_t size) {
  SpanPlan plan;
  if (!range || (range->end && *range->end < range->start)) {
    plan.kind = SpanPlan::Kind::Whole;
    plan.length = size;
    return plan;
  }
  // Also catches an empty file, where even start 0 is not below size 0, so the size - 1 further
  // down cannot wrap.
  if (range->start >= size) {
    plan.kind = SpanPlan::Kind::Unsatisfiable;
    return plan;
  }
  plan.kind = SpanPlan::Kind::Partial;
  plan.start = range->start;
  // For a 1000-byte file, the range 900-5000 ends at 999 and has length 999 - 900 + 1 = 100; an
  // open range from 900 gives the same.
  plan.end = std::min(range->end.value_or(size - 1), size - 1);
  plan.length = plan.end - plan.start + 1;
  return plan;
}

std::optional<OpenedFile> open_served_file(const fs::path& path) {
  UniqueFd fd;
  try {
    fd = open_regular_file(path);
  } catch (const CommandError&) {
    return std::nullopt;
  }
  struct stat info {};
  // Measured through the descriptor, so the size belongs to the file that was opened even if the
  // path has come to name another.
  if (::fstat(fd.get(), &info) != 0) return std::nullopt;
  return OpenedFile{std::move(fd), static_cast<std::uint64_t>(info.st_size)};
}

bool stream_file_span(int file, std::uint64_t start, std::uint64_t length, const ChunkSink& sink) {
  std::vector<char> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(kChunkSize, length)));
  std::uint64_t offset = start;
  std::uint64_t left = length;
  while (left > 0) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), left));
    // pread takes its own offset and leaves the descriptor's position alone. It may return less
    // than asked, so the loop advances by what came.
    const ssize_t got = ::pread(file, buffer.data(), want, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    if (!sink(buffer.data(), static_cast<std::size_t>(got))) return false;
    offset += static_cast<std::uint64_t>(got);
    left -= static_cast<std::uint64_t>(got);
  }
  return true;
}

namespace {

// Bytes written to `socket` that its reader has not taken yet; -1 when unknown.
int unsent_bytes(int socket) {
  int queued = 0;
  return ::ioctl(socket, SIOCOUTQ, &queued) == 0 ? queued : -1;
}

}  // namespace

bool send_all(int socket, const char* data, std::size_t size, std::chrono::milliseconds stall_limit) {
  using Clock = std::chrono::steady_clock;
  // Progress is a write, or the reader taking bytes already written.
  auto last_progress = Clock::now();
  int last_unsent = unsent_bytes(socket);
  while (size > 0) {
    // MSG_DONTWAIT makes a full socket buffer return at once, even on a blocking socket, so the
    // stall limit is enforced by this loop.
    const ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      data += sent;
      size -= static_cast<std::size_t>(sent);
      last_progress = Clock::now();
      last_unsent = unsent_bytes(socket);
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    const auto left = stall_limit - std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last_progress);
    if (left.count() <= 0) return false;
    // Waits at most 250 ms at a time, because the reader can take bytes without the socket
    // becoming writable yet; after each wait the unsent count is compared, and a drop restarts the
    // stall clock.
    pollfd writable{socket, POLLOUT, 0};
    ::poll(&writable, 1, static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 250)));
    const int unsent = unsent_bytes(socket);
    if (unsent >= 0 && unsent < last_unsent) last_progress = Clock::now();
    last_unsent = unsent;
  }
  return true;
}

}  // namespace nubo
