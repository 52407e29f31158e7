#pragma once
// A small library folder with files at known sizes, a neighbour folder outside
// it, links in and out, and the range cases both audio paths must agree on.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.hpp"

namespace nubo::testing {

// Bytes whose value depends on the offset, so a wrong offset shows.
std::string patterned_bytes(std::size_t size, unsigned seed = 0);

// Every path byte outside [A-Za-z0-9/._-] written as %XX.
std::string percent_encode_path(const std::string& path);

// HOME at a temporary folder holding:
//   Music/              the library (small.mp3 1000 B, big.wav 1 MiB + 4321 B,
//                       empty.flac 0 B, "dir one/été.ogg", link-in.bin -> small.mp3,
//                       link-out.wav -> ../outside.wav, a named pipe fifo.wav)
//   Music2/secret.wav   a neighbour whose name begins like the library's
//   outside.wav
// and config.json naming Music as library_path.
class AudioLibrary {
 public:
  AudioLibrary();
  const std::filesystem::path& home() const { return home_.path(); }
  const std::filesystem::path& library() const { return library_; }
  std::string file_bytes(const std::string& name) const;
  // Writes config.json in the application data folder with `text` as it is.
  void write_config(const std::string& text) const;
  // Writes config.json naming `folder` as library_path.
  void point_config_at(const std::filesystem::path& folder) const;

  static constexpr std::size_t kSmallSize = 1000;
  static constexpr std::size_t kBigSize = 1048576 + 4321;

 private:
  FakeHome home_;
  std::filesystem::path library_;
};

using Headers = std::vector<std::pair<std::string, std::string>>;

// One request for a library file with a Range value, and the answer both the
// server and the scheme give.
struct RangeCase {
  const char* description;
  const char* file;
  std::optional<std::string> range;  // the Range header's value; none: no header
  int status;
  Headers headers;
  std::size_t body_start = 0;  // the body is the file's bytes [start, start + length)
  std::size_t body_length = 0;
};

std::vector<RangeCase> shared_range_cases();

// The whole expected head of the server's response for a case.
std::string expected_http_head(int status, const Headers& headers);

}  // namespace nubo::testing
