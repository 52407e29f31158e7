/*
 * Decodes a Deflate64 stream block by block into one string that also serves as the window for
 * back-references. Inflater reads block headers through BitReader, builds or reuses two Huffman
 * tables and lets codes() turn symbols into literals and copies. All reads share one bit position,
 * so their order is the format itself and must not change. Output is checked against the stated
 * size before it grows, and each malformed input ends in fail(), which throws.
 */
#include "core/inflate64.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "core/errors.hpp"

namespace nubo {

namespace {

constexpr unsigned kMaxBits = 15;

[[noreturn]] void fail(const std::string& why) { throw CommandError("invalid Deflate64 data: " + why); }

// Bits are taken least significant first, as deflate packs them.
class BitReader {
 public:
  // Keeps pointers into the input without copying it, so the input must outlive the reader.
  explicit BitReader(std::string_view input)
      : next_(reinterpret_cast<const std::uint8_t*>(input.data())), end_(next_ + input.size()) {}

  // Fills the buffer with up to `count` bits, fewer only at the end of the input.
  void fill(unsigned count) {
    // Whole bytes are added above the bits already held. The largest request here is 16 bits, so
    // at most 15 + 8 = 23 bits are ever buffered and neither the shift nor the 32-bit peek() loses
    // any.
    while (available_ < count && next_ < end_) {
      buffer_ |= static_cast<std::uint64_t>(*next_++) << available_;
      available_ += 8;
    }
  }
  // Bits beyond available() read as zero, so a caller must compare the length it uses with
  // available() before dropping.
  std::uint32_t peek() const noexcept { return static_cast<std::uint32_t>(buffer_); }
  unsigned available() const noexcept { return available_; }
  void drop(unsigned count) noexcept {
    buffer_ >>= count;
    available_ -= count;
  }
  std::uint32_t bits(unsigned count) {
    if (count == 0) return 0;
    fill(count);
    if (available_ < count) fail("unexpected end of data");
    const auto value = static_cast<std::uint32_t>(buffer_ & ((std::uint64_t{1} << count) - 1));
    drop(count);
    return value;
  }
  // Drops the bits up to the next byte boundary (stored blocks start there).
  void align() noexcept { drop(available_ % 8); }
  // Copies `count` whole bytes, first those still in the buffer.
  void copy_bytes(std::string& out, std::size_t count) {
    // Needs a byte-aligned position: the direct copy below continues at next_ and would pass over
    // any odd bits still in the buffer.
    while (count > 0 && available_ >= 8) {
      out.push_back(static_cast<char>(bits(8)));
      --count;
    }
    if (static_cast<std::size_t>(end_ - next_) < count) fail("stored block runs past the end of data");
    out.append(reinterpret_cast<const char*>(next_), count);
    next_ += count;
  }

 private:
  const std::uint8_t* next_;
  const std::uint8_t* end_;
  std::uint64_t buffer_ = 0;
  unsigned available_ = 0;
};

// A canonical Huffman code decoded through one table indexed by the next
// `max_length` input bits; an entry holds symbol << 4 | length, 0 = no code.
class Huffman {
 public:
  Huffman(const std::uint8_t* lengths, std::size_t count) {
    std::array<unsigned, kMaxBits + 1> per_length{};
    for (std::size_t i = 0; i < count; ++i) ++per_length[lengths[i]];
    // Length 0 means an unused symbol; counting it would shift all the codes computed below.
    per_length[0] = 0;
    unsigned used = 0;
    for (unsigned length = 1; length <= kMaxBits; ++length) {
      if (per_length[length] != 0) max_length_ = length;
      used += per_length[length];
    }
    // Counts the codes still free at each length. Lengths 1, 2, 2 leave 1 and then 0, a full code;
    // three codes of length 1 give 2 - 3 = -1, more than one bit can tell apart.
    int left = 1;
    for (unsigned length = 1; length <= kMaxBits; ++length) {
      left = (left << 1) - static_cast<int>(per_length[length]);
      if (left < 0) fail("over-subscribed Huffman code");
    }
    // Only a lone one-bit code may leave the code space incomplete.
    if (left > 0 && used > 0 && !(used == 1 && max_length_ == 1)) fail("incomplete Huffman code");
    // With no symbols at all the table gets two empty entries, so the code is accepted but any
    // attempt to decode with it fails. A block of literals alone may have such a distance code.
    if (max_length_ == 0) max_length_ = 1;

    table_.assign(std::size_t{1} << max_length_, 0);
    std::array<unsigned, kMaxBits + 2> next_code{};
    // The first code of each length follows the last one of the shorter length. For lengths 1, 2,
    // 2 the starts are 0 and (0 + 1) << 1 = 2, giving the codes 0, 10 and 11.
    for (unsigned length = 1, code = 0; length <= kMaxBits; ++length) {
      code = (code + per_length[length - 1]) << 1;
      next_code[length] = code;
    }
    for (std::size_t symbol = 0; symbol < count; ++symbol) {
      const unsigned length = lengths[symbol];
      if (length == 0) continue;
      const unsigned code = next_code[length]++;
      unsigned reversed = 0;
      // Huffman codes are packed from their top bit, while the reader yields low bits first, so
      // the code is mirrored to match what peek() shows.
      for (unsigned bit = 0; bit < length; ++bit) reversed |= ((code >> bit) & 1u) << (length - 1 - bit);
      const auto entry = static_cast<std::uint16_t>(symbol << 4 | length);
      // A code shorter than the index leaves its upper bits free, so each value of them gets the
      // same entry. Code 10 mirrors to 01; in a 3-bit table it fills indexes 1 and 5.
      for (std::size_t index = reversed; index < table_.size(); index += std::size_t{1} << length) {
        table_[index] = entry;
      }
    }
  }

  unsigned decode(BitReader& in) const {
    // Near the end of input fewer bits may be available than the table index needs. The missing
    // ones read as zero, and the later length check refuses a code that would use them.
    in.fill(max_length_);
    const std::uint16_t entry = table_[in.peek() & (table_.size() - 1)];
    const unsigned length = entry & 0xF;
    if (length == 0) fail("invalid Huffman code");
    if (length > in.available()) fail("unexpected end of data");
    in.drop(length);
    return entry >> 4;
  }

 private:
  std::vector<std::uint16_t> table_;
  unsigned max_length_ = 0;
};

// Length symbols 257..285; 285 is where Deflate64 differs from deflate.
constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                           31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 3};
// Extra bits are added to the base: symbol 265 with bit 1 gives 11 + 1 = 12, and 285 reaches 3 +
// 65535 = 65538.
constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 16};
// Distance symbols 0..31; 30 and 31 exist only in Deflate64.
constexpr std::uint32_t kDistanceBase[32] = {1,    2,    3,    4,    5,    7,     9,     13,    17,    25,   33,
                                             49,   65,   97,   129,  193,  257,   385,   513,   769,   1025, 1537,
                                             2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
// Symbol 31 reaches 49153 + 16383 = 65536, the full window.
constexpr std::uint8_t kDistanceExtra[32] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,  6,
                                             7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};

class Inflater {
 public:
  Inflater(std::string_view input, std::uint64_t expected_size) : in_(input), expected_(expected_size) {
    // The reserve only saves regrowth; the stated size is enforced by room_for and at the end of
    // run().
    out_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(expected_size, kDecodeReserveCap)));
  }

  std::string run() {
    bool last = false;
    while (!last) {
      last = in_.bits(1) == 1;
      switch (in_.bits(2)) {
        case 0: stored_block(); break;
        case 1: fixed_block(); break;
        case 2: dynamic_block(); break;
        default: fail("invalid block type");
      }
    }
    // Only a short result can get here, since room_for has already refused a longer one.
    if (out_.size() != expected_) fail("data ends before its stated size");
    return std::move(out_);
  }

 private:
  void room_for(std::uint64_t count) const {
    if (out_.size() + count > expected_) fail("data is larger than its stated size");
  }

  // The length and its bitwise complement follow the alignment, each in 16 bits; a length of 0 is
  // valid and adds nothing.
  void stored_block() {
    in_.align();
    const std::uint32_t length = in_.bits(16);
    const std::uint32_t complement = in_.bits(16);
    if ((length ^ 0xFFFFu) != complement) fail("stored block length does not match its complement");
    room_for(length);
    in_.copy_bytes(out_, length);
  }

  void fixed_block() {
    // The tables never change, so they are built once, on the first fixed block, and then shared
    // by all calls. Symbols 286 and 287 get codes only to complete the code space; codes() refuses
    // them.
    static const auto tables = [] {
      std::array<std::uint8_t, 288> literal_lengths{};
      std::fill(literal_lengths.begin(), literal_lengths.begin() + 144, 8);
      std::fill(literal_lengths.begin() + 144, literal_lengths.begin() + 256, 9);
      std::fill(literal_lengths.begin() + 256, literal_lengths.begin() + 280, 7);
      std::fill(literal_lengths.begin() + 280, literal_lengths.end(), 8);
      std::array<std::uint8_t, 32> distance_lengths{};
      distance_lengths.fill(5);
      return std::pair<Huffman, Huffman>(Huffman(literal_lengths.data(), literal_lengths.size()),
                                         Huffman(distance_lengths.data(), distance_lengths.size()));
    }();
    codes(tables.first, tables.second);
  }

  void dynamic_block() {
    // Lengths arrive in this order so that the rarely used ones come last and can be left out;
    // those not sent stay 0.
    static constexpr std::uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    const unsigned literal_count = in_.bits(5) + 257;
    const unsigned distance_count = in_.bits(5) + 1;
    const unsigned length_code_count = in_.bits(4) + 4;
    if (literal_count > 286) fail("too many length or literal symbols");

    std::uint8_t code_lengths[19] = {};
    for (unsigned i = 0; i < length_code_count; ++i) code_lengths[kOrder[i]] = static_cast<std::uint8_t>(in_.bits(3));
    const Huffman length_code(code_lengths, 19);

    // Sized for the largest counts that pass: 286 literal symbols and 5 bits + 1 = 32 distance
    // symbols.
    std::uint8_t lengths[286 + 32] = {};
    const unsigned total = literal_count + distance_count;
    // Both sets of lengths form one sequence, so a repeat may start among the literals and run on
    // into the distances. They are split only after the loop.
    for (unsigned index = 0; index < total;) {
      const unsigned symbol = length_code.decode(in_);
      if (symbol < 16) {
        lengths[index++] = static_cast<std::uint8_t>(symbol);
        continue;
      }
      std::uint8_t value = 0;
      unsigned repeat = 0;
      // Symbol 16 repeats the previous length 3 to 6 times; 17 and 18 write 3 to 10 and 11 to 138
      // zeros.
      if (symbol == 16) {
        if (index == 0) fail("repeated length with no previous length");
        value = lengths[index - 1];
        repeat = 3 + in_.bits(2);
      } else if (symbol == 17) {
        repeat = 3 + in_.bits(3);
      } else {
        repeat = 11 + in_.bits(7);
      }
      // Checked before the fill, which would otherwise write past the end of the array.
      if (index + repeat > total) fail("too many code lengths");
      std::fill(lengths + index, lengths + index + repeat, value);
      index += repeat;
    }
    // Without a code for symbol 256 the block could never end. At least 257 literal lengths are
    // read, so this index is always one of them.
    if (lengths[256] == 0) fail("no end-of-block code");
    codes(Huffman(lengths, literal_count), Huffman(lengths + literal_count, distance_count));
  }

  void codes(const Huffman& literals, const Huffman& distances) {
    for (;;) {
      const unsigned symbol = literals.decode(in_);
      if (symbol < 256) {
        room_for(1);
        out_.push_back(static_cast<char>(symbol));
        continue;
      }
      if (symbol == 256) return;
      if (symbol > 285) fail("invalid length symbol");
      // The length's extra bits come before the distance code in the stream, so these statements
      // cannot be swapped.
      const unsigned length = kLengthBase[symbol - 257] + in_.bits(kLengthExtra[symbol - 257]);
      const unsigned distance_symbol = distances.decode(in_);
      const std::size_t distance = kDistanceBase[distance_symbol] + in_.bits(kDistanceExtra[distance_symbol]);
      // The output so far is the whole history, so a larger distance would read before its first
      // byte. Distances start at 1, so 0 cannot occur.
      if (distance > out_.size()) fail("distance reaches before the start of the data");
      room_for(length);
      copy_match(distance, length);
    }
  }

  void copy_match(std::size_t distance, std::size_t length) {
    const std::size_t start = out_.size();
    out_.resize(start + length);
    // Taken after the resize, which may move the buffer.
    char* data = out_.data();
    std::size_t from = start - distance;
    if (distance >= length) {
      std::memcpy(data + start, data + from, length);
      return;
    }
    // Overlapping: each byte may be one this copy has just written.
    for (std::size_t i = 0; i < length; ++i) data[start + i] = data[from + i];
  }

  BitReader in_;
  std::uint64_t expected_;
  std::string out_;
};

}  // namespace

std::string inflate64(std::string_view input, std::uint64_t expected_size) {
  return Inflater(input, expected_size).run();
}

}  // namespace nubo
