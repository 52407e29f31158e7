#pragma once
// Builds ZIP archives in memory for tests, compressing each entry with the
// system libraries, so the reader is checked against real encoders.

#include <cstdint>
#include <string>
#include <vector>

namespace nubo::testing {

struct ZipInput {
  std::string name;
  std::string content;
  std::uint16_t method = 8;     // 0 stored, 8 deflate, 12 bzip2, 14 LZMA, 93 zstd, 95 XZ
  bool lzma_end_marker = true;  // LZMA only: write the end marker (and its flag)
};

// Where each entry's parts landed, to damage them on purpose.
struct ZipLayout {
  std::string bytes;
  std::vector<std::size_t> local_header_offsets;
  std::vector<std::size_t> data_offsets;
  std::size_t central_directory_offset = 0;
};

// `zip64`: sizes and offsets only in ZIP64 extra fields and end records.
ZipLayout make_zip_layout(const std::vector<ZipInput>& entries, bool zip64 = false);
std::string make_zip(const std::vector<ZipInput>& entries);

// Mixed text with repeats near and far, `size` bytes, the same for a seed.
std::string sample_text(std::size_t size, std::uint32_t seed = 1);

}  // namespace nubo::testing
