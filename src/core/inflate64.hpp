#pragma once
// A decoder for Deflate64 ("enhanced deflate", ZIP method 9): deflate with a
// 64 KiB window, length code 285 meaning 3 plus 16 extra bits, and distance
// codes 30 and 31 reaching back 32 to 64 KiB. No system library decodes it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nubo {

// The most a decoder reserves up front for an entry's stated size, which a
// damaged archive may overstate; output beyond it grows as it comes.
inline constexpr std::size_t kDecodeReserveCap = std::size_t{256} << 20;

// Decodes a raw Deflate64 stream that must yield exactly `expected_size`
// bytes. Throws CommandError ("invalid Deflate64 data: ...") on malformed
// input, on output beyond `expected_size`, or on a stream that ends short.
std::string inflate64(std::string_view input, std::uint64_t expected_size);

}  // namespace nubo
