// Decoders for the ZIP compression methods, each producing exactly the
// entry's stated size, over zlib, libbz2, liblzma, libzstd and our Deflate64.

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <limits>
#include <memory>

#include "core/inflate64.hpp"
#include "core/zip_reader.hpp"

namespace nubo {

namespace {

// Size of the stack buffer decoded bytes pass through, and so the most that is decoded before
// Output checks the total again.
constexpr std::size_t kChunk = 1 << 16;
// Bit 1 of the entry's flags, which for LZMA entries says that the stream closes with an end
// marker.
constexpr std::uint16_t kLzmaEndMarkerFlag = 0x0002;

// Collects decoded bytes and refuses any beyond the stated size.
class Output {
 public:
  explicit Output(std::uint64_t expected) : expected_(expected) {
    // The stated size comes from the archive, so the reservation is capped and a false size cannot
    // claim huge memory up front. The string still grows past the cap as real bytes arrive.
    bytes_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(expected, kDecodeReserveCap)));
  }
  void append(const char* data, std::size_t length) {
    // Checked before the bytes are added, so data that expands without end is stopped within one
    // chunk of the stated size.
    if (bytes_.size() + length > expected_) throw CommandError("data is larger than its stated size");
    bytes_.append(data, length);
  }
  std::string finish() {
    // append has refused any surplus, so a mismatch here means too few bytes. The bytes are moved
    // out, so finish is called once, as the last step.
    if (bytes_.size() != expected_) throw CommandError("data ends before its stated size");
    return std::move(bytes_);
  }

 private:
  std::uint64_t expected_;
  std::string bytes_;
};

// Input is fed in chunks a 32-bit length field can hold.
unsigned int chunk_of(std::size_t remaining) {
  return static_cast<unsigned int>(std::min<std::size_t>(remaining, std::numeric_limits<unsigned int>::max()));
}

// Stored data is its own output: append refuses it when longer than the stated size, finish when
// shorter.
std::string decode_stored(std::string_view data, std::uint64_t expected) {
  Output out(expected);
  out.append(data.data(), data.size());
  return out.finish();
}

std::string decode_deflate(std::string_view data, std::uint64_t expected) {
  z_stream stream{};
  // Negative window bits select raw deflate, without the zlib header and checksum, which is how
  // ZIP stores it.
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) throw CommandError("cannot start the deflate decoder");
  // Made only after a successful start, the guard frees the decoder on every way out, including a
  // throw from append.
  const std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&stream, inflateEnd);
  Output out(expected);
  char buffer[kChunk];
  const char* next = data.data();
  std::size_t remaining = data.size();
  for (;;) {
    // Refills only once the last chunk is used up. Where size_t is 64 bits wide, 5 GiB of input
    // goes in as 4294967295 bytes and then 1073741825.
    if (stream.avail_in == 0 && remaining > 0) {
      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(next));
      stream.avail_in = chunk_of(remaining);
      next += stream.avail_in;
      remaining -= stream.avail_in;
    }
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    const int rc = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - stream.avail_out);
    if (rc == Z_STREAM_END) return out.finish();
    // The output buffer is fresh on each turn, so no progress means the decoder lacks input. With
    // nothing left to feed, the stream was cut before its final block ended.
    if (rc == Z_BUF_ERROR && stream.avail_in == 0 && remaining == 0) throw CommandError("deflate data ends early");
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      // zlib leaves msg null for some failures, so the general text for the code stands in.
      throw CommandError(std::string("invalid deflate data: ") + (stream.msg ? stream.msg : zError(rc)));
    }
  }
}

std::string decode_bzip2(std::string_view data, std::uint64_t expected) {
  bz_stream stream{};
  if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK) throw CommandError("cannot start the bzip2 decoder");
  const std::unique_ptr<bz_stream, int (*)(bz_stream*)> guard(&stream, BZ2_bzDecompressEnd);
  Output out(expected);
  char buffer[kChunk];
  const char* next = data.data();
  std::size_t remaining = data.size();
  for (;;) {
    if (stream.avail_in == 0 && remaining > 0) {
      stream.next_in = const_cast<char*>(next);
      stream.avail_in = chunk_of(remaining);
      next += stream.avail_in;
      remaining -= stream.avail_in;
    }
    stream.next_out = buffer;
    stream.avail_out = sizeof buffer;
    const int rc = BZ2_bzDecompress(&stream);
    out.append(buffer, sizeof buffer - stream.avail_out);
    if (rc == BZ_STREAM_END) return out.finish();
    if (rc != BZ_OK) throw CommandError("invalid bzip2 data (code " + std::to_string(rc) + ")");
    // The bzip2 decoder returns BZ_OK even when it has run out of input, so a cut stream has to be
    // noticed here or the loop would never end. A full output buffer proves nothing, as more
    // decoded bytes may be waiting, so that case takes another turn.
    if (stream.avail_in == 0 && remaining == 0 && stream.avail_out != 0) throw CommandError("bzip2 data ends early");
  }
}

std::string lzma_error_text(lzma_ret rc) {
  switch (rc) {
    case LZMA_MEM_ERROR: return "out of memory";
    case LZMA_MEMLIMIT_ERROR: return "memory limit reached";
    case LZMA_FORMAT_ERROR: return "not in the expected format";
    case LZMA_OPTIONS_ERROR: return "unsupported options";
    case LZMA_DATA_ERROR: return "data is corrupt";
    case LZMA_BUF_ERROR: return "data ends early";
    default: return "decoder error " + std::to_string(static_cast<int>(rc));
  }
}

// Runs a liblzma decoder already set up on `stream` to its end.
std::string run_lzma(lzma_stream& stream, std::string_view data, std::uint64_t expected, const char* what) {
  // The caller hands over a stream whose setup succeeded; it is ended here, on return or throw,
  // and not by the caller.
  const std::unique_ptr<lzma_stream, void (*)(lzma_stream*)> guard(&stream, lzma_end);
  Output out(expected);
  char buffer[kChunk];
  stream.next_in = reinterpret_cast<const std::uint8_t*>(data.data());
  // The length field is a size_t, so the whole input is given at once.
  stream.avail_in = data.size();
  for (;;) {
    stream.next_out = reinterpret_cast<std::uint8_t*>(buffer);
    stream.avail_out = sizeof buffer;
    // LZMA_FINISH says no more input will come, so a stalled decoder reports LZMA_BUF_ERROR,
    // worded as "data ends early", instead of waiting for more.
    const lzma_ret rc = lzma_code(&stream, LZMA_FINISH);
    out.append(buffer, sizeof buffer - stream.avail_out);
    if (rc == LZMA_STREAM_END) return out.finish();
    if (rc != LZMA_OK) throw CommandError(std::string("invalid ") + what + " data: " + lzma_error_text(rc));
  }
}

// ZIP's LZMA: a 2-byte version, a 2-byte properties size, the 5 LZMA1
// properties, then the raw stream, with or without an end marker.
std::string decode_lzma(std::string_view data, std::uint16_t flags, std::uint64_t expected) {
  if (data.size() < 9) throw CommandError("LZMA header is too short");
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(data[i]); };
  const unsigned properties_size = byte(2) | byte(3) << 8;
  if (properties_size != 5) throw CommandError("LZMA properties have an unexpected size");
  unsigned packed = byte(4);
  // The byte packs (pb * 5 + lp) * 9 + lc, so valid values stay below 225. For 93, lc is 93 % 9 =
  // 3, the quotient is 10, lp is 0 and pb is 2.
  if (packed >= 9 * 5 * 5) throw CommandError("invalid LZMA properties");
  lzma_options_lzma options{};
  options.lc = packed % 9;
  packed /= 9;
  options.lp = packed % 5;
  options.pb = packed / 5;
  // A stated dictionary below liblzma's minimum is raised to it; a larger window than needed
  // decodes to the same bytes.
  options.dict_size = std::max<std::uint32_t>(
      static_cast<std::uint32_t>(byte(5) | byte(6) << 8 | byte(7) << 16 | static_cast<std::uint32_t>(byte(8)) << 24),
      LZMA_DICT_SIZE_MIN);
  options.ext_flags = (flags & kLzmaEndMarkerFlag) ? LZMA_LZMA1EXT_ALLOW_EOPM : 0;
  // The raw stream does not state its length, so this size tells the decoder where to stop when no
  // end marker is present.
  lzma_set_ext_size(options, expected);
  const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream stream = LZMA_STREAM_INIT;
  if (const lzma_ret rc = lzma_raw_decoder(&stream, filters); rc != LZMA_OK) {
    throw CommandError("cannot start the LZMA decoder: " + lzma_error_text(rc));
  }
  return run_lzma(stream, data.substr(9), expected, "LZMA");
}

std::string decode_xz(std::string_view data, std::uint64_t expected) {
  lzma_stream stream = LZMA_STREAM_INIT;
  // UINT64_MAX switches the memory limit off, and without flags decoding ends after a single XZ
  // stream.
  if (const lzma_ret rc = lzma_stream_decoder(&stream, UINT64_MAX, 0); rc != LZMA_OK) {
    throw CommandError("cannot start the XZ decoder: " + lzma_error_text(rc));
  }
  return run_lzma(stream, data, expected, "XZ");
}

std::string decode_zstd(std::string_view data, std::uint64_t expected) {
  const std::unique_ptr<ZSTD_DStream, std::size_t (*)(ZSTD_DStream*)> stream(ZSTD_createDStream(), ZSTD_freeDStream);
  if (!stream) throw CommandError("cannot start the zstd decoder");
  Output out(expected);
  char buffer[kChunk];
  ZSTD_inBuffer input{data.data(), data.size(), 0};
  // Starts nonzero so that empty input still enters the flush loop and is reported as ending
  // early.
  std::size_t hint = 1;
  while (input.pos < input.size) {
    ZSTD_outBuffer output{buffer, sizeof buffer, 0};
    // Zero means a frame is complete and flushed. If input remains, the next turn starts on the
    // following frame, and their contents are joined.
    hint = ZSTD_decompressStream(stream.get(), &output, &input);
    if (ZSTD_isError(hint)) throw CommandError(std::string("invalid zstd data: ") + ZSTD_getErrorName(hint));
    out.append(buffer, output.pos);
  }
  // Flush what the decoder still holds once the input is used up.
  while (hint != 0) {
    ZSTD_outBuffer output{buffer, sizeof buffer, 0};
    hint = ZSTD_decompressStream(stream.get(), &output, &input);
    if (ZSTD_isError(hint)) throw CommandError(std::string("invalid zstd data: ") + ZSTD_getErrorName(hint));
    out.append(buffer, output.pos);
    // All input is used up, so a decoder that yields nothing and still expects more is waiting for
    // bytes that do not exist.
    if (output.pos == 0 && hint != 0) throw CommandError("zstd data ends early");
  }
  return out.finish();
}

}  // namespace

// The method number comes from the archive and may be any 16-bit value; those without a case end
// in the default. Only LZMA needs the flags.
std::string zip_decompress(std::uint16_t method, std::uint16_t flags, std::string_view data,
                           std::uint64_t expected_size) {
  switch (method) {
    case kZipStored: return decode_stored(data, expected_size);
    case kZipDeflate: return decode_deflate(data, expected_size);
    case kZipDeflate64: return inflate64(data, expected_size);
    case kZipBzip2: return decode_bzip2(data, expected_size);
    case kZipLzma: return decode_lzma(data, flags, expected_size);
    case kZipXz: return decode_xz(data, expected_size);
    case kZipZstd: return decode_zstd(data, expected_size);
    default: throw CommandError("unsupported compression method " + std::to_string(method));
  }
}

}  // namespace nubo
