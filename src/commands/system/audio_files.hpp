#pragma once
// What the loopback audio server and the audiostream scheme share: the
// library folder from config.json, the containment test, content types, the
// byte-range syntax and arithmetic, and streaming a file span in chunks.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/unique_fd.hpp"

namespace nubo {

// The text of "library_path" in config.json of the application data folder.
// Throws CommandError with the failing step's own text: the folder lookup's,
// the file system's ("No such file or directory (os error 2)"), the JSON
// reader's, or "No library_path" when the key is absent or not a string.
std::string read_library_path();

// Where a requested path lies relative to the library folder.
enum class Placement {
  Inside,   // canonical path below (or equal to) the canonical root
  Outside,  // leaves the root (after "..", links), or the root itself cannot be resolved
  Missing,  // nothing there, and the path does not leave the root
};

struct ResolvedPath {
  Placement placement = Placement::Missing;
  std::filesystem::path canonical;  // set when Inside
};

// Resolves `path` (links followed, "." and ".." applied) and places it
// against `root`, component by component: "Music2" is not inside "Music".
ResolvedPath resolve_in_library(const std::filesystem::path& path, const std::filesystem::path& root);

// The content type for a file name by its lower-cased extension;
// "application/octet-stream" when it has none or an unknown one.
std::string content_type_for(const std::filesystem::path& file);

// A byte range as asked: a start and maybe an end, both inclusive.
struct ByteRange {
  std::uint64_t start = 0;
  std::optional<std::uint64_t> end;
};

// Reads the text after "bytes=": "START-", "START-END" or "START". The start
// must be an unsigned decimal (an optional "+", digits, at most 2^64-1); an
// end that is not one ("", "5,9", "-3") leaves the range open-ended.
std::optional<ByteRange> parse_range_spec(std::string_view text);

// How a file of `size` bytes answers a request.
struct SpanPlan {
  enum class Kind { Whole, Partial, Unsatisfiable } kind = Kind::Whole;
  std::uint64_t start = 0;
  std::uint64_t length = 0;  // bytes of the body
  std::uint64_t end = 0;     // last byte, for Partial
};

// Unranged: the whole file (a media element's first request has no range, and
// a shorter 200 body would pass for the whole file). Ranged: the end is
// clamped to the file; a start at or past the end is Unsatisfiable (416); a
// range whose end lies before its start is invalid and the request is served
// unranged.
SpanPlan plan_span(const std::optional<ByteRange>& range, std::uint64_t size);

// An open regular file with its size.
struct OpenedFile {
  UniqueFd fd;
  std::uint64_t size = 0;
};

// Opens a regular file for reading; nullopt when it cannot be opened or
// measured or is not a regular file (a folder, a pipe, a device).
std::optional<OpenedFile> open_served_file(const std::filesystem::path& path);

// Receives one chunk; false stops the copy.
using ChunkSink = std::function<bool(const char* data, std::size_t size)>;

// Sends `length` bytes of `file` from `start` to `sink` through one fixed
// buffer. False when the file ends early, a read fails or the sink refuses:
// nothing is ever made up for missing bytes.
bool stream_file_span(int file, std::uint64_t start, std::uint64_t length, const ChunkSink& sink);

// How long a reader may take nothing before it is given up on. A reader that
// takes a little at a time (a paused player) keeps its connection.
inline constexpr std::chrono::milliseconds kSendStallLimit{20000};

// Writes all of `data` to a socket, without SIGPIPE; false on error, or when
// no byte could be written for `stall_limit`.
bool send_all(int socket, const char* data, std::size_t size, std::chrono::milliseconds stall_limit = kSendStallLimit);

}  // namespace nubo
