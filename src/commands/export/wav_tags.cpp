/*
 * Builds an ID3 tag in memory and appends it, or another chunk, to an existing WAV file in place.
 * The new chunk is written past the old end first and the size in the RIFF header last, so until
 * that final step the old header still describes the old content. Reads and writes use explicit
 * offsets and carry on after interrupted or partial calls.
 */
#include "commands/export/wav_tags.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "core/errors.hpp"
#include "core/file_io.hpp"

namespace nubo::exporting {

namespace {

constexpr std::uint32_t kSyncsafeLimit = 1u << 28;

// Seven bits go into each of four bytes, highest first, leaving every top bit clear: 300 is 2 *
// 128 + 44 and becomes 00 00 02 2C.
void append_syncsafe(std::string& to, std::size_t value) {
  if (value >= kSyncsafeLimit) throw CommandError("a tag is too long for an ID3 frame");
  for (int shift = 21; shift >= 0; shift -= 7) to += static_cast<char>((value >> shift) & 0x7F);
}

std::string little_endian_u32(std::uint64_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

void read_exactly(int fd, char* into, std::size_t size, off_t offset) {
  while (size > 0) {
    const ssize_t got = ::pread(fd, into, size, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) fail_with_errno();
    if (got == 0) throw CommandError("the file ends inside its RIFF header");
    into += got;
    size -= static_cast<std::size_t>(got);
    offset += got;
  }
}

void write_at(int fd, std::string_view bytes, off_t offset) {
  while (!bytes.empty()) {
    const ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), offset);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) fail_with_errno();
    bytes.remove_prefix(static_cast<std::size_t>(written));
    offset += written;
  }
}

}  // namespace

std::string id3_tag(const std::vector<Id3Frame>& frames) {
  constexpr char kUtf8 = 3;
  std::string body;
  for (const auto& [id, text] : frames) {
    body += id;
    // The frame size counts the encoding byte as well as the text, but not the ten-byte frame
    // header.
    append_syncsafe(body, text.size() + 1);
    body += std::string(2, '\0');  // no frame flags
    body += kUtf8;
    body += text;
  }
  std::string tag("ID3\x04\x00\x00", 6);
  append_syncsafe(tag, body.size());
  return tag + body;
}

void append_riff_chunk(const std::filesystem::path& wav, std::string_view id, std::string_view body) {
  UniqueFd file = open_fd(wav, O_RDWR);
  char header[12];
  read_exactly(file.get(), header, sizeof header, 0);
  if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0) {
    throw CommandError("not a RIFF WAVE file");
  }
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) fail_with_errno();
  const off_t old_size = status.st_size;
  // Chunks start on even offsets; an odd end gets its pad byte first.
  std::string chunk(static_cast<std::size_t>(old_size % 2), '\0');
  chunk += id;
  chunk += little_endian_u32(body.size());
  chunk += body;
  if (body.size() % 2 != 0) chunk += '\0';
  // The RIFF size leaves out the first eight bytes of the file. An old size of 101 with a 10-byte
  // body adds 1 pad, 8 header and 10 body bytes, making 120 in the file and 112 in the header.
  const std::uint64_t riff_size = static_cast<std::uint64_t>(old_size) + chunk.size() - 8;
  // Checked before the first write, so a file that would outgrow the 32-bit field is not touched.
  if (riff_size > std::numeric_limits<std::uint32_t>::max()) throw CommandError("the file is too large for a RIFF chunk");
  try {
    write_at(file.get(), chunk, old_size);
    write_at(file.get(), little_endian_u32(riff_size), 4);
  } catch (const CommandError&) {
    // The header is written last, so cutting the tail restores the old file.
    if (::ftruncate(file.get(), old_size) != 0) {
      // Nothing more to undo with; the caller removes the file.
    }
    throw;
  }
  close_checked(file);
}

}  // namespace nubo::exporting
