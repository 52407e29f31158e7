#pragma once
// A read-only ZIP archive over bytes held in memory: the central directory
// (ZIP64 included), local headers, and entry contents decoded with their
// CRC-32 checked. Methods: stored, deflate, Deflate64, bzip2, LZMA, XZ, zstd.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.hpp"

namespace nubo {

// The reader's own error texts.
class ZipError : public CommandError {
 public:
  using CommandError::CommandError;
};

// One entry of the central directory.
struct ZipEntry {
  std::string name;  // the stored name bytes, "/" separated
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc32 = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t uncompressed_size = 0;
  std::uint64_t local_header_offset = 0;
};

// The compression method numbers this reader decodes.
enum ZipMethod : std::uint16_t {
  kZipStored = 0,
  kZipDeflate = 8,
  kZipDeflate64 = 9,
  kZipBzip2 = 12,
  kZipLzma = 14,
  kZipZstd = 93,
  kZipXz = 95,
};

class ZipArchive {
 public:
  // Reads the central directory of `bytes`, which must outlive the archive.
  // Throws ZipError when it cannot be found or read.
  explicit ZipArchive(std::string_view bytes);

  std::size_t size() const noexcept { return entries_.size(); }

  // The entry at `index` in directory order, its local header checked.
  // Throws ZipError.
  const ZipEntry& entry(std::size_t index) const;

  // The entry's whole decoded content, its size and CRC-32 checked. Throws ZipError.
  std::string read(const ZipEntry& entry) const;

 private:
  std::string_view bytes_;
  std::vector<ZipEntry> entries_;
};

// Decodes `data` stored with `method` into exactly `expected_size` bytes.
// `flags` are the entry's general-purpose flags. Throws CommandError.
std::string zip_decompress(std::uint16_t method, std::uint16_t flags, std::string_view data,
                           std::uint64_t expected_size);

}  // namespace nubo
