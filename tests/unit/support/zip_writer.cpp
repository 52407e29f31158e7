/*
 * Writes ZIP records field by field around data packed by zlib, bzip2, liblzma and zstd.
 * make_zip_layout appends an entry's local header and data to the output and, in the same pass,
 * its directory record to a second buffer, which is joined on after the last entry. The end
 * records come last because they hold the directory's size and offset. An encoder that fails
 * throws std::runtime_error. sample_text stands apart and makes repeatable input.
 */
#include "support/zip_writer.hpp"

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <stdexcept>

namespace nubo::testing {

namespace {

// Low byte first, as ZIP wants: 0x04034b50 through put32 comes out as 50 4B 03 04, the "PK"
// signature.
void put16(std::string& out, std::uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

void put64(std::string& out, std::uint64_t value) {
  put32(out, static_cast<std::uint32_t>(value));
  put32(out, static_cast<std::uint32_t>(value >> 32));
}

// In a 32-bit size or offset field this sends the reader to the ZIP64 value.
constexpr std::uint32_t kSaturated = 0xFFFFFFFF;

std::string deflate_raw(const std::string& in) {
  z_stream stream{};
  // Negative window bits give bare deflate data; ZIP has no place for zlib's header and checksum.
  if (deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
  // The bound covers the worst case, so a single Z_FINISH call must reach the stream's end.
  std::string out(deflateBound(&stream, in.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  stream.avail_in = static_cast<uInt>(in.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&stream, Z_FINISH);
  deflateEnd(&stream);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(stream.total_out);
  return out;
}

std::string bzip2(const std::string& in) {
  // Room for input that grows: 1000 bytes get 1000 + 10 + 600 = 1610. The call then overwrites
  // `size` with the real length.
  unsigned int size = static_cast<unsigned int>(in.size() + in.size() / 100 + 600);
  std::string out(size, '\0');
  if (BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char*>(in.data()), static_cast<unsigned int>(in.size()), 9,
                               0, 0) != BZ_OK) {
    throw std::runtime_error("bzip2");
  }
  out.resize(size);
  return out;
}

std::string lzma_coded(const std::string& in, const lzma_filter* filters, bool raw) {
  lzma_stream stream = LZMA_STREAM_INIT;
  const lzma_ret init = raw ? lzma_raw_encoder(&stream, filters) : lzma_stream_encoder(&stream, filters, LZMA_CHECK_CRC64);
  if (init != LZMA_OK) throw std::runtime_error("lzma encoder");
  // Output that did not fit would leave the coder short of LZMA_STREAM_END, which throws below.
  std::string out(in.size() + in.size() / 2 + 1024, '\0');
  stream.next_in = reinterpret_cast<const std::uint8_t*>(in.data());
  stream.avail_in = in.size();
  stream.next_out = reinterpret_cast<std::uint8_t*>(out.data());
  stream.avail_out = out.size();
  const lzma_ret rc = lzma_code(&stream, LZMA_FINISH);
  out.resize(stream.total_out);
  lzma_end(&stream);
  if (rc != LZMA_STREAM_END) throw std::runtime_error("lzma encode");
  return out;
}

// ZIP's LZMA: version 9.20, properties size 5, the properties, the raw stream.
std::string zip_lzma(const std::string& in, bool end_marker) {
  lzma_options_lzma options{};
  lzma_lzma_preset(&options, 6);
  options.dict_size = 1 << 20;
  // LZMA1EXT with its flags left at zero writes no end marker, so a reader has to stop by the
  // uncompressed size.
  lzma_filter filters[] = {{end_marker ? LZMA_FILTER_LZMA1 : LZMA_FILTER_LZMA1EXT, &options},
                           {LZMA_VLI_UNKNOWN, nullptr}};
  std::uint8_t properties[5];
  lzma_filter plain = {LZMA_FILTER_LZMA1, &options};
  if (lzma_properties_encode(&plain, properties) != LZMA_OK) throw std::runtime_error("lzma properties");
  std::string out = {9, 20, 5, 0};
  out.append(reinterpret_cast<const char*>(properties), 5);
  return out + lzma_coded(in, filters, true);
}

std::string xz(const std::string& in) {
  lzma_options_lzma options{};
  lzma_lzma_preset(&options, 6);
  lzma_filter filters[] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  return lzma_coded(in, filters, false);
}

std::string zstd(const std::string& in) {
  std::string out(ZSTD_compressBound(in.size()), '\0');
  const std::size_t size = ZSTD_compress(out.data(), out.size(), in.data(), in.size(), 19);
  // The result is either a length or an error code, so it is tested before it is used as a size.
  if (ZSTD_isError(size)) throw std::runtime_error("zstd");
  out.resize(size);
  return out;
}

// An unlisted method throws, so no entry is labelled with a method that did not pack it.
std::string compress(const ZipInput& entry) {
  switch (entry.method) {
    case 0: return entry.content;
    case 8: return deflate_raw(entry.content);
    case 12: return bzip2(entry.content);
    case 14: return zip_lzma(entry.content, entry.lzma_end_marker);
    case 93: return zstd(entry.content);
    case 95: return xz(entry.content);
    default: throw std::runtime_error("no encoder for method " + std::to_string(entry.method));
  }
}

}  // namespace

ZipLayout make_zip_layout(const std::vector<ZipInput>& entries, bool zip64) {
  ZipLayout layout;
  std::string central;
  for (const ZipInput& entry : entries) {
    const std::string data = compress(entry);
    // The checksum covers the uncompressed content, whatever the method.
    const auto crc = static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(entry.content.data()), static_cast<uInt>(entry.content.size())));
    // Flag bit 1 tells an LZMA reader that the stream ends with a marker.
    const std::uint16_t flags = entry.method == 14 && entry.lzma_end_marker ? 0x0002 : 0;
    const auto offset = static_cast<std::uint32_t>(layout.bytes.size());

    std::string& out = layout.bytes;
    layout.local_header_offsets.push_back(out.size());
    put32(out, 0x04034b50);
    put16(out, 63);
    put16(out, flags);
    put16(out, entry.method);
    put32(out, 0);  // time and date
    put32(out, crc);
    put32(out, zip64 ? kSaturated : static_cast<std::uint32_t>(data.size()));
    put32(out, zip64 ? kSaturated : static_cast<std::uint32_t>(entry.content.size()));
    put16(out, static_cast<std::uint32_t>(entry.name.size()));
    // 20 = 2 for the id + 2 for the length + 16 for two 8-byte sizes.
    put16(out, zip64 ? 20 : 0);
    out += entry.name;
    if (zip64) {
      put16(out, 1);
      put16(out, 16);
      // The uncompressed size comes first here, the reverse of the header fields above.
      put64(out, entry.content.size());
      put64(out, data.size());
    }
    layout.data_offsets.push_back(out.size());
    out += data;

    put32(central, 0x02014b50);
    put16(central, 0x0300 | 63);  // made on Unix
    put16(central, 63);
    put16(central, flags);
    put16(central, entry.method);
    put32(central, 0);
    put32(central, crc);
    put32(central, zip64 ? kSaturated : static_cast<std::uint32_t>(data.size()));
    put32(central, zip64 ? kSaturated : static_cast<std::uint32_t>(entry.content.size()));
    put16(central, static_cast<std::uint32_t>(entry.name.size()));
    // 32 = 4 for the empty extra field + 4 for the ZIP64 field's head + 24 for its three values.
    put16(central, zip64 ? 32 : 0);
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    // The Unix mode sits in the upper half: a regular file with permissions 755.
    put32(central, 0100755u << 16);
    put32(central, zip64 ? kSaturated : offset);
    central += entry.name;
    if (zip64) {
      // An unrelated extra field first, as writers often add one.
      put16(central, 0x5455);
      // Length zero: a reader must step over this field to find the ZIP64 one.
      put16(central, 0);
      put16(central, 1);
      put16(central, 24);
      put64(central, entry.content.size());
      put64(central, data.size());
      put64(central, offset);
    }
  }
  // Taken before the directory is joined on, while the output's end is still its start.
  layout.central_directory_offset = layout.bytes.size();
  layout.bytes += central;
  std::string& out = layout.bytes;
  if (zip64) {
    const std::size_t record = out.size();
    put32(out, 0x06064b50);
    // The bytes after this field: 2 + 2 + 4 + 4 + 4 * 8 = 44; the signature and the field itself
    // do not count.
    put64(out, 44);
    put16(out, 0x0300 | 63);
    put16(out, 63);
    put32(out, 0);
    put32(out, 0);
    put64(out, entries.size());
    put64(out, entries.size());
    put64(out, central.size());
    put64(out, layout.central_directory_offset);
    put32(out, 0x07064b50);
    put32(out, 0);
    // The locator leads back to the ZIP64 end record, whose start was noted before writing it.
    put64(out, record);
    put32(out, 1);
  }
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, zip64 ? 0xFFFF : static_cast<std::uint32_t>(entries.size()));
  put16(out, zip64 ? 0xFFFF : static_cast<std::uint32_t>(entries.size()));
  put32(out, zip64 ? kSaturated : static_cast<std::uint32_t>(central.size()));
  put32(out, zip64 ? kSaturated : static_cast<std::uint32_t>(layout.central_directory_offset));
  put16(out, 0);
  return layout;
}

std::string make_zip(const std::vector<ZipInput>& entries) { return make_zip_layout(entries).bytes; }

// The seed alone drives the choices, through unsigned arithmetic that wraps at 32 bits.
std::string sample_text(std::size_t size, std::uint32_t seed) {
  static const char* const kWords[] = {"mix ", "master ", "stem ", "take ", "bounce ", "vocal ", "drum ", "bass "};
  std::string text;
  text.reserve(size + 16);
  std::uint32_t x = seed;
  while (text.size() < size) {
    x = x * 1664525u + 1013904223u;
    // The top byte picks the step: 16 to 39 adds a raw byte, 40 and up a word, and below 16 a
    // copied run, or a raw byte while the text is still short.
    const unsigned pick = x >> 24;
    if (pick < 16 && text.size() > 70000) {
      // A run copied from far back.
      const std::size_t from = text.size() - 40000 - (x >> 8) % 20000;
      text += text.substr(from, 300 + (x >> 4) % 700);
    } else if (pick < 40) {
      text.push_back(static_cast<char>(x >> 16));  // any byte
    } else {
      text += kWords[(x >> 16) % 8];
    }
  }
  // The last step may overshoot, so the text is cut to the exact size.
  text.resize(size);
  return text;
}

}  // namespace nubo::testing
