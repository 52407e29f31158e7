/*
 * Opens a ZIP archive held in memory and extracts its entries. The constructor works from the
 * back: it finds the end-of-directory record, follows the ZIP64 locator if there is one, and turns
 * the central directory into ZipEntry values. From such a value, entry and read go to the local
 * header to learn where the data starts, and read then decodes the data and compares its CRC-32.
 * Offsets and lengths come from the archive itself, so they are held against its bounds before
 * Fields reads there.
 */
#include "core/zip_reader.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstdio>

namespace nubo {

namespace {

constexpr std::uint32_t kEndOfDirectorySignature = 0x06054b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
// These sizes cover the fixed part of each record, without the names, extra fields and comments
// that may follow.
constexpr std::size_t kEndOfDirectorySize = 22;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::uint16_t kEncryptedFlag = 0x0001;

// Little-endian fields at an offset the caller has checked.
class Fields {
 public:
  explicit Fields(std::string_view bytes) : bytes_(bytes) {}
  bool holds(std::uint64_t offset, std::uint64_t length) const noexcept {
    // Subtracts instead of adding, since offset + length could wrap for 64-bit values. With 100
    // bytes, offset 90 allows lengths up to 10 and offset 100 only length 0.
    return offset <= bytes_.size() && length <= bytes_.size() - offset;
  }
  std::uint64_t unsigned_at(std::uint64_t offset, unsigned width) const noexcept {
    std::uint64_t value = 0;
    for (unsigned i = 0; i < width; ++i) {
      // Built byte by byte, so host byte order and alignment do not matter: 50 4B 05 06 reads as
      // 0x06054b50.
      value |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(bytes_[offset + i])) << (8 * i);
    }
    return value;
  }
  std::uint16_t u16(std::uint64_t offset) const noexcept { return static_cast<std::uint16_t>(unsigned_at(offset, 2)); }
  std::uint32_t u32(std::uint64_t offset) const noexcept { return static_cast<std::uint32_t>(unsigned_at(offset, 4)); }
  std::uint64_t u64(std::uint64_t offset) const noexcept { return unsigned_at(offset, 8); }
  std::string_view slice(std::uint64_t offset, std::uint64_t length) const noexcept {
    return bytes_.substr(offset, length);
  }

 private:
  std::string_view bytes_;
};

[[noreturn]] void invalid_archive(const std::string& why) { throw ZipError("invalid Zip archive: " + why); }

struct DirectoryLocation {
  std::uint64_t entry_count = 0;
  std::uint64_t size = 0;
  std::uint64_t offset = 0;
};

// The last end-of-directory record whose comment fits within the archive.
std::uint64_t find_end_of_directory(const Fields& in, std::size_t archive_size) {
  if (archive_size < kEndOfDirectorySize) invalid_archive("too short to hold an end of central directory");
  const std::uint64_t last = archive_size - kEndOfDirectorySize;
  // The comment length is a 16-bit field, so the record starts at most 65535 bytes before the last
  // possible place. In 100000 bytes, last is 99978 and first 34443.
  const std::uint64_t first = last > 0xFFFF ? last - 0xFFFF : 0;
  // The comparison comes before the decrement, so the body sees last down to first, and an
  // unsigned 0 ends the loop instead of wrapping.
  for (std::uint64_t at = last + 1; at-- > first;) {
    // The comment length must fit too, which rules out many chance matches of the signature.
    if (in.u32(at) == kEndOfDirectorySignature && at + kEndOfDirectorySize + in.u16(at + 20) <= archive_size) {
      return at;
    }
  }
  invalid_archive("could not find the end of the central directory");
}

DirectoryLocation locate_directory(const Fields& in, std::size_t archive_size) {
  const std::uint64_t end = find_end_of_directory(in, archive_size);
  if (in.u16(end + 4) != 0 || in.u16(end + 6) != 0) invalid_archive("archives split over several disks are not supported");
  DirectoryLocation where{in.u16(end + 10), in.u32(end + 12), in.u32(end + 16)};
  // A field filled with ones says that the real value did not fit and stands in the ZIP64 record.
  const bool needs_zip64 = where.entry_count == 0xFFFF || where.size == 0xFFFFFFFF || where.offset == 0xFFFFFFFF;
  // The locator sits directly before the end record. When present it is followed even if no field
  // is saturated.
  if (end >= kZip64LocatorSize && in.u32(end - kZip64LocatorSize) == kZip64LocatorSignature) {
    const std::uint64_t record = in.u64(end - kZip64LocatorSize + 8);
    if (!in.holds(record, kZip64EndSize) || in.u32(record) != kZip64EndSignature) {
      invalid_archive("the ZIP64 end of central directory is missing");
    }
    where = DirectoryLocation{in.u64(record + 32), in.u64(record + 40), in.u64(record + 48)};
  } else if (needs_zip64) {
    invalid_archive("the ZIP64 end of central directory locator is missing");
  }
  // read_directory relies on this check: offset + size can neither wrap nor pass the end of the
  // archive.
  if (!in.holds(where.offset, where.size)) invalid_archive("the central directory lies outside the archive");
  return where;
}

// Replaces saturated 32-bit fields with their ZIP64 extra-field values.
void apply_zip64_extra(const Fields& in, std::uint64_t extra, std::uint64_t extra_length, ZipEntry& entry,
                       bool wide_uncompressed, bool wide_compressed, bool wide_offset) {
  for (std::uint64_t at = extra; at + 4 <= extra + extra_length;) {
    const std::uint16_t id = in.u16(at);
    const std::uint16_t length = in.u16(at + 2);
    const std::uint64_t data = at + 4;
    // A damaged block ends the search. That is an error only if a ZIP64 value was needed, which
    // the check after the loop decides.
    if (data + length > extra + extra_length) break;
    if (id == kZip64ExtraId) {
      // Only saturated fields have a value here, in the fixed order of the three calls below. If
      // just the offset is saturated, it is the first eight bytes.
      std::uint64_t field = data;
      const auto take = [&](std::uint64_t& target) {
        if (field + 8 > data + length) invalid_archive("ZIP64 extra field of " + entry.name + " is too short");
        target = in.u64(field);
        field += 8;
      };
      if (wide_uncompressed) take(entry.uncompressed_size);
      if (wide_compressed) take(entry.compressed_size);
      if (wide_offset) take(entry.local_header_offset);
      return;
    }
    at = data + length;
  }
  if (wide_uncompressed || wide_compressed || wide_offset) invalid_archive("ZIP64 extra field of " + entry.name + " is missing");
}

std::vector<ZipEntry> read_directory(const Fields& in, const DirectoryLocation& where) {
  std::vector<ZipEntry> entries;
  // Each entry takes at least 46 bytes, so the directory's size bounds a false count: 460 bytes
  // reserve room for 10 entries at most.
  entries.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(where.entry_count, where.size / kCentralSize)));
  const std::uint64_t end = where.offset + where.size;
  std::uint64_t at = where.offset;
  for (std::uint64_t index = 0; index < where.entry_count; ++index) {
    if (at + kCentralSize > end || in.u32(at) != kCentralSignature) {
      invalid_archive("central directory entry " + std::to_string(index) + " is damaged");
    }
    const std::uint16_t name_length = in.u16(at + 28);
    const std::uint16_t extra_length = in.u16(at + 30);
    const std::uint16_t comment_length = in.u16(at + 32);
    const std::uint64_t record_end = at + kCentralSize + name_length + extra_length + comment_length;
    if (record_end > end) invalid_archive("central directory entry " + std::to_string(index) + " is damaged");

    ZipEntry entry;
    entry.flags = in.u16(at + 8);
    entry.method = in.u16(at + 10);
    entry.crc32 = in.u32(at + 16);
    entry.compressed_size = in.u32(at + 20);
    entry.uncompressed_size = in.u32(at + 24);
    entry.local_header_offset = in.u32(at + 42);
    entry.name = std::string(in.slice(at + kCentralSize, name_length));
    // The name is set first because the error texts use it. The three comparisons are made before
    // the call, so values written during it do not affect them.
    apply_zip64_extra(in, at + kCentralSize + name_length, extra_length, entry, entry.uncompressed_size == 0xFFFFFFFF,
                      entry.compressed_size == 0xFFFFFFFF, entry.local_header_offset == 0xFFFFFFFF);
    entries.push_back(std::move(entry));
    at = record_end;
  }
  return entries;
}

std::string hex32(std::uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

std::uint32_t crc32_of(std::string_view data) {
  // crc32_z takes a size_t length, so content beyond 4 GiB needs no splitting.
  return static_cast<std::uint32_t>(
      crc32_z(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<z_size_t>(data.size())));
}

// Where an entry's compressed data starts, from its local header.
std::uint64_t data_offset(const Fields& in, const ZipEntry& entry) {
  const std::uint64_t at = entry.local_header_offset;
  if (!in.holds(at, kLocalSize) || in.u32(at) != kLocalSignature) {
    throw ZipError("invalid local file header of " + entry.name);
  }
  // Name and extra lengths are taken from the local header, as its extra field may differ in
  // length from the central one. The result may lie past the end, so callers pass it to holds
  // before slicing.
  return at + kLocalSize + in.u16(at + 26) + in.u16(at + 28);
}

}  // namespace

ZipArchive::ZipArchive(std::string_view bytes) : bytes_(bytes) {
  const Fields in(bytes_);
  entries_ = read_directory(in, locate_directory(in, bytes_.size()));
}

const ZipEntry& ZipArchive::entry(std::size_t index) const {
  if (index >= entries_.size()) throw ZipError("no entry at index " + std::to_string(index));
  const ZipEntry& found = entries_[index];
  const Fields in(bytes_);
  // Checked on access and not on opening, so a damaged local header affects only its own entry.
  if (!in.holds(data_offset(in, found), found.compressed_size)) {
    throw ZipError("the data of " + found.name + " lies outside the archive");
  }
  return found;
}

std::string ZipArchive::read(const ZipEntry& entry) const {
  if (entry.flags & kEncryptedFlag) throw ZipError(entry.name + " is encrypted");
  const Fields in(bytes_);
  const std::uint64_t offset = data_offset(in, entry);
  // The caller may pass an entry that did not come through entry(), so the bounds are checked
  // again.
  if (!in.holds(offset, entry.compressed_size)) throw ZipError("the data of " + entry.name + " lies outside the archive");
  std::string content;
  try {
    content = zip_decompress(entry.method, entry.flags, in.slice(offset, entry.compressed_size), entry.uncompressed_size);
  } catch (const ZipError&) {
    throw;
  } catch (const CommandError& error) {
    throw ZipError(entry.name + ": " + error.what());
  }
  const std::uint32_t actual = crc32_of(content);
  if (actual != entry.crc32) {
    throw ZipError("CRC-32 mismatch in " + entry.name + ": expected " + hex32(entry.crc32) + ", got " + hex32(actual));
  }
  return content;
}

}  // namespace nubo
