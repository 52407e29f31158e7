// ZIP reading: every compression method (from our encoders and from 7z),
// the Deflate64 codes that plain deflate lacks, and damaged archives.

#include <gtest/gtest.h>

#include <fstream>

#include "core/file_io.hpp"
#include "core/inflate64.hpp"
#include "core/process.hpp"
#include "core/zip_reader.hpp"
#include "support/test_support.hpp"
#include "support/zip_writer.hpp"

namespace nubo {
namespace {

using testing::error_of;
using testing::make_zip;
using testing::make_zip_layout;
using testing::sample_text;
using testing::TempDir;
using testing::ZipInput;

// What make_deflate64_fixture.sh writes into the committed fixture.
std::string deflate64_sample() {
  // The 30000-byte repeat lies 36000 bytes behind its copy, which is outside plain deflate's
  // 32768-byte window but inside the 65536 bytes that Deflate64 allows. The run of 70000 'z' is
  // longer than the 65538 bytes one match can cover. Changing these sizes can leave the fixture
  // without the codes it is meant to exercise, and the fixture must then be regenerated to match.
  std::string part;
  std::uint64_t x = 2024;
  for (int i = 0; i < 36000; ++i) {
    // x stays below 2^31, so the product fits in 64 bits and the sequence is the same on each
    // platform.
    x = (x * 1103515245 + 12345) % (std::uint64_t{1} << 31);
    // The letter comes from bits 16 and 17, because the lowest bits of a generator with a
    // power-of-two modulus repeat after a few steps.
    part.push_back("acgt"[(x >> 16) & 3]);
  }
  return part + part.substr(0, 30000) + std::string(70000, 'z');
}

TEST(ZipReader, DecodesEveryMethodFromTheSystemEncoders) {
  const std::string content = sample_text(300000);
  const struct {
    const char* description;
    ZipInput entry;
  } cases[] = {
      {"stored", {"a/stored.bin", content, kZipStored}},
      {"deflate", {"deflate.bin", content, kZipDeflate}},
      {"bzip2", {"bzip2.bin", content, kZipBzip2}},
      {"LZMA with end marker", {"lzma.bin", content, kZipLzma, true}},
      {"LZMA without end marker", {"lzma.bin", content, kZipLzma, false}},
      {"XZ", {"xz.bin", content, kZipXz}},
      {"zstd", {"zstd.bin", content, kZipZstd}},
      {"empty deflate entry", {"empty", "", kZipDeflate}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    const std::string archive = make_zip({c.entry});
    ZipArchive zip(archive);
    // Stops here on a wrong count, so entry(0) below is not asked for an entry that does not
    // exist.
    ASSERT_EQ(zip.size(), 1u);
    const ZipEntry& entry = zip.entry(0);
    EXPECT_EQ(entry.name, c.entry.name);
    // Checked apart from the content: if the writer fell back to another method, the data could
    // still read back correctly while the intended decoder went untested.
    EXPECT_EQ(entry.method, c.entry.method);
    EXPECT_EQ(zip.read(entry), c.entry.content);
  }
}

TEST(ZipReader, ReadsZip64Records) {
  const std::string first = sample_text(70000, 4), second = "second entry";
  const testing::ZipLayout layout =
      make_zip_layout({{"first.bin", first, kZipDeflate}, {"dir/second.txt", second, kZipStored}}, true);
  ZipArchive zip(layout.bytes);
  ASSERT_EQ(zip.size(), 2u);
  EXPECT_EQ(zip.entry(1).name, "dir/second.txt");
  // The offset is compared with the one the writer recorded, and the second entry is used because
  // its offset is not zero.
  EXPECT_EQ(zip.entry(1).local_header_offset, layout.local_header_offsets[1]);
  EXPECT_EQ(zip.read(zip.entry(0)), first);
  EXPECT_EQ(zip.read(zip.entry(1)), second);

  // The 32-bit fields say "see the ZIP64 record"; without it nothing can be found.
  std::string no_record = layout.bytes;
  // The end record without a comment is 22 bytes and the ZIP64 locator just before it is 20, so
  // the locator starts 42 bytes from the end. Overwriting its first byte breaks the signature and
  // moves nothing else.
  const std::size_t locator = no_record.size() - 22 - 20;
  no_record[locator] = 'X';
  try {
    ZipArchive broken(no_record);
    // Reached only if the constructor did not throw. An exception other than ZipError passes the
    // catch below and fails the test as well.
    FAIL() << "opened without its ZIP64 record";
  } catch (const ZipError& error) {
    EXPECT_NE(std::string(error.what()).find("ZIP64 end of central directory locator is missing"), std::string::npos)
        << error.what();
  }
}

TEST(ZipReader, DecodesTheCommittedDeflate64Fixture) {
  const std::string archive = read_whole_file(std::string(NUBO_TEST_FIXTURES) + "/deflate64.zip");
  ZipArchive zip(archive);
  ASSERT_EQ(zip.size(), 1u);
  EXPECT_EQ(zip.entry(0).name, "sample.txt");
  EXPECT_EQ(zip.entry(0).method, kZipDeflate64);
  EXPECT_EQ(zip.read(zip.entry(0)), deflate64_sample());
}

// An encoder we did not write guards against a reader and writer that share a mistake.
TEST(ZipReader, DecodesArchivesWrittenBy7z) {
  TempDir dir;
  const std::string content = sample_text(400000, 7);
  { std::ofstream(dir.path() / "sample.bin", std::ios::binary) << content; }
  const struct {
    const char* method_option;
    std::uint16_t method;
  } cases[] = {{"Copy", kZipStored}, {"Deflate", kZipDeflate}, {"Deflate64", kZipDeflate64},
               {"BZip2", kZipBzip2}, {"LZMA", kZipLzma},       {"XZ", kZipXz}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method_option);
    const std::string zip_path = (dir.path() / (std::string(c.method_option) + ".zip")).string();
    // The directory, method and archive path travel as $1, $2 and $3 (the second "sh" fills $0),
    // so spaces in a path need no extra quoting. Changing directory first makes 7z store the bare
    // name sample.bin. Since $3 is used after that cd, it has to be an absolute path.
    const ProcessResult made =
        run_process("sh", {"-c", "cd \"$1\" && 7z a -tzip -mm=\"$2\" -mx=9 -bso0 -bsp0 \"$3\" sample.bin", "sh",
                           dir.path().string(), c.method_option, zip_path});
    ASSERT_TRUE(made.succeeded()) << made.standard_error;
    const std::string archive = read_whole_file(zip_path);
    ZipArchive zip(archive);
    ASSERT_EQ(zip.size(), 1u);
    EXPECT_EQ(zip.entry(0).method, c.method);
    EXPECT_EQ(zip.read(zip.entry(0)), content);
  }
}

// Writes deflate bit fields: values least significant bit first, Huffman
// codes most significant bit first.
class BitWriter {
 public:
  void bits(std::uint32_t value, unsigned count) {
    // bits(1, 1) followed by bits(1, 2) sets the two lowest bits of a new byte, giving 0x03.
    for (unsigned i = 0; i < count; ++i) bit((value >> i) & 1u);
  }
  void code(std::uint32_t code, unsigned length) {
    // The index is tested before it is decremented, so the unsigned counter ends cleanly at zero
    // and a length of 0 writes nothing. code(1, 7) writes six zeros and then a one.
    for (unsigned i = length; i-- > 0;) bit((code >> i) & 1u);
  }
  void align() {
    while (used_ != 0) bit(0);
  }
  void bytes(const std::string& data) {
    // Without this, later bits would be merged into the last byte of data instead of the partly
    // filled byte before it.
    align();
    out_ += data;
  }
  const std::string& data() const { return out_; }

 private:
  void bit(unsigned value) {
    // used_ counts the bits taken in the last byte; zero means that the next bit needs a new byte.
    // value must be 0 or 1, or it would spill into neighbouring bits.
    if (used_ == 0) out_.push_back('\0');
    out_.back() = static_cast<char>(out_.back() | (value << used_));
    used_ = (used_ + 1) % 8;
  }
  std::string out_;
  unsigned used_ = 0;
};

// data must be at most 65535 bytes: the length field keeps only the low 16 bits, while all the
// bytes are written.
void stored_block(BitWriter& w, const std::string& data, bool last) {
  w.bits(last ? 1 : 0, 1);
  w.bits(0, 2);
  w.align();
  w.bits(static_cast<std::uint32_t>(data.size()), 16);
  // The complement lets a decoder detect a bad length: 50000 is 0xC350, so 0x3CAF follows it.
  w.bits(static_cast<std::uint32_t>(data.size()) ^ 0xFFFFu, 16);
  w.bytes(data);
}

// Fixed-code symbols.
void fixed_literal(BitWriter& w, unsigned char byte) {
  // Bytes 0 to 143 have 8-bit codes starting at 0x30, the rest 9-bit codes starting at 0x190. 'Q'
  // is 0x51 and becomes 0x81.
  if (byte < 144) w.code(0x30 + byte, 8);
  else w.code(0x190 + (byte - 144), 9);
}
void fixed_end(BitWriter& w) { w.code(0, 7); }

void copy_back(std::string& out, std::size_t distance, std::size_t length) {
  const std::size_t from = out.size() - distance;
  // Copies one byte at a time so that a match longer than its distance reads bytes it has just
  // added. The 65538-byte match at distance 49930 below depends on this. distance must not exceed
  // the current size.
  for (std::size_t i = 0; i < length; ++i) out.push_back(out[from + i]);
}

TEST(Inflate64, DecodesLengthCode285AndDistanceCodes30And31) {
  const std::string start = sample_text(50000, 3);
  BitWriter w;
  stored_block(w, start, false);
  w.bits(1, 1);  // last block, fixed codes
  w.bits(1, 2);
  // Length 285 carries 16 extra bits over base 3; distance 30 is 32769 + 14 bits.
  w.code(0xC5, 8);
  // 0xC5 is 285, as the 8-bit codes for 280 to 287 start at 0xC0. The match is 3 + 1000 = 1003
  // bytes; plain deflate would read 285 as 258 with no extra bits.
  w.bits(1000, 16);
  w.code(30, 5);
  w.bits(5000, 14);
  // The longest match, from the farthest distance code.
  w.code(0xC5, 8);
  w.bits(65535, 16);
  w.code(31, 5);
  // The distance is 49153 + 777 = 49930, which fits because 51003 bytes are already out.
  w.bits(777, 14);
  fixed_literal(w, 'Q');
  fixed_end(w);

  std::string expected = start;
  copy_back(expected, 32769 + 5000, 1003);
  copy_back(expected, 49153 + 777, 65538);
  expected.push_back('Q');
  EXPECT_EQ(inflate64(w.data(), expected.size()), expected);
  // The same stream again, now chosen by method number as an archive entry would be.
  EXPECT_EQ(zip_decompress(kZipDeflate64, 0, w.data(), expected.size()), expected);
}

TEST(Inflate64, RefusesMalformedStreams) {
  const auto stored = [](const std::string& data, bool last) {
    BitWriter w;
    stored_block(w, data, last);
    // The lambda returns by value, so the string is copied before w is destroyed.
    return w.data();
  };
  BitWriter reserved_type;
  reserved_type.bits(1, 1);
  reserved_type.bits(3, 2);
  BitWriter bad_complement;
  // One call writes both the last-block flag (1) and block type 0.
  bad_complement.bits(1, 3);
  bad_complement.align();
  bad_complement.bits(4, 16);
  // The complement of 4 would be 0xFFFB.
  bad_complement.bits(4, 16);
  bad_complement.bytes("abcd");
  BitWriter too_far;  // 'a', then a match 2 bytes back
  too_far.bits(1, 1);
  too_far.bits(1, 2);
  fixed_literal(too_far, 'a');
  too_far.code(1, 7);  // length 3
  too_far.code(1, 5);  // distance 2
  fixed_end(too_far);

  const struct {
    const char* description;
    std::string stream;
    std::uint64_t expected_size;
    // The size for the bad match is 4, one literal plus three copied bytes, so the distance is the
    // only thing wrong. The shortened stored block keeps its 5 header bytes and 4 of its 10 data
    // bytes.
    const char* reason;
  } cases[] = {
      {"reserved block type", reserved_type.data(), 0, "invalid block type"},
      {"stored length without its complement", bad_complement.data(), 4, "does not match its complement"},
      {"match before the first byte", too_far.data(), 4, "before the start"},
      {"more data than stated", stored("0123456789", true), 5, "larger than its stated size"},
      {"less data than stated", stored("01234", true), 10, "ends before its stated size"},
      {"no last block", stored("01234", false), 5, "unexpected end of data"},
      {"stored block cut short", stored("0123456789", true).substr(0, 9), 10, "past the end of data"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    const std::string text = error_of([&] { inflate64(c.stream, c.expected_size); });
    EXPECT_NE(text.find("invalid Deflate64 data: "), std::string::npos) << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
  }
}

TEST(ZipReader, ChangedContentFailsItsCrcCheck) {
  const std::string content = "#!/bin/sh\necho ffmpeg version test\n";
  testing::ZipLayout layout = make_zip_layout({{"bin/ffmpeg", content, kZipStored}});
  // Turns the 'b' of "/bin" into 'B'. The entry is stored, so its size and decoding are unaffected
  // and only the checksum can reveal the change.
  layout.bytes[layout.data_offsets[0] + 3] ^= 0x20;
  ZipArchive zip(layout.bytes);
  const std::string text = error_of([&] { zip.read(zip.entry(0)); });
  EXPECT_EQ(text.rfind("CRC-32 mismatch in bin/ffmpeg: expected ", 0), 0u) << text;
}

TEST(ZipReader, DamagedArchivesAreRefused) {
  const std::string content = sample_text(20000);
  const testing::ZipLayout layout =
      make_zip_layout({{"one.txt", content, kZipDeflate}, {"two.txt", content, kZipStored}});
  const std::string& whole = layout.bytes;
  // Overwrites bytes without changing the length, so the offsets in layout stay valid for the
  // damaged copy. Replacements containing zero bytes need an explicit length, or the string would
  // end at the first zero.
  const auto with = [&](std::size_t offset, const std::string& bytes) {
    std::string damaged = whole;
    damaged.replace(offset, bytes.size(), bytes);
    return damaged;
  };
  const std::size_t directory = layout.central_directory_offset;
  const std::size_t second_data = layout.data_offsets[1];

  // Damage the archive as a whole: nothing can be listed.
  const struct {
    // Counted from the end of the 22-byte end record, 6 bytes back is the directory offset and 12
    // back is the total entry count. A count of 3 makes the reader look for a third header, index
    // 2, after the two real ones.
    const char* description;
    std::string archive;
    const char* reason;
  } unopenable[] = {
      {"empty", "", "too short"},
      {"cut inside the end record", whole.substr(0, whole.size() - 5), "could not find the end of the central directory"},
      {"cut inside the central directory", whole.substr(0, directory + 20), "could not find the end"},
      {"cut inside the data", whole.substr(0, second_data + 100), "could not find the end"},
      {"directory offset past the end", with(whole.size() - 6, std::string("\xF0\xFF\xFF\x00", 4)), "outside the archive"},
      {"entry count too high", with(whole.size() - 12, std::string("\x03\x00", 2)), "entry 2 is damaged"},
  };
  for (const auto& c : unopenable) {
    SCOPED_TRACE(c.description);
    const std::string text = error_of([&] { ZipArchive zip(c.archive); });
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
  }

  // Damage one entry: the archive opens, that entry fails.
  const struct {
    // A central header has 46 fixed bytes, then the name, so the second one starts at directory +
    // 46 + 7, with 7 for "one.txt". Within a header, flags are at 8, method at 10, compressed size
    // at 20 and uncompressed size at 24. Renaming the first entry shifts these offsets. Eight 0xFF
    // bytes begin a deflate stream with the reserved block type 3.
    const char* description;
    std::string archive;
    std::size_t index;
    // When true, read() is not called, so the error has to come from entry() itself.
    bool fails_on_open;
    const char* reason;
  } broken_entries[] = {
      {"local header signature", with(layout.local_header_offsets[1], "PK\x09\x09"), 1, true, "invalid local file header of two.txt"},
      {"data running past the directory", with(directory + 46 + 7 + 20, std::string("\xFF\xFF\x00\x00", 4)), 1, true, "lies outside the archive"},
      {"deflate data replaced", with(layout.data_offsets[0], std::string(8, '\xFF')), 0, false, "one.txt: invalid deflate data"},
      {"stated size too small", with(directory + 24, std::string("\x10\x00\x00\x00", 4)), 0, false, "larger than its stated size"},
      {"stated size too large", with(directory + 46 + 7 + 24, std::string("\x00\x00\x01\x00", 4)), 1, false, "ends before its stated size"},
      {"unknown method", with(directory + 10, std::string("\x62\x00", 2)), 0, false, "unsupported compression method 98"},
      {"encrypted", with(directory + 8, std::string("\x01\x00", 2)), 0, false, "one.txt is encrypted"},
  };
  for (const auto& c : broken_entries) {
    SCOPED_TRACE(c.description);
    // Built outside error_of, so an archive that fails to open fails the test instead of passing
    // as the expected error.
    ZipArchive zip(c.archive);
    const std::string text = error_of([&] {
      const ZipEntry& entry = zip.entry(c.index);
      if (c.fails_on_open) return;
      zip.read(entry);
    });
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace nubo
