#pragma once
// One request of the loopback audio server: read, checked, answered, closed.

#include <optional>
#include <chrono>
#include <string>
#include <string_view>

#include "commands/system/audio_files.hpp"

namespace nubo {

// The first line of `request` whose lower-cased text begins with "range:", as
// written, without its line end. Lines end at "\n" with a "\r" before it
// dropped; the request line and anything after the blank line count too.
std::optional<std::string_view> find_range_header(std::string_view request);

// The text after the first colon of a header line; nullopt without a colon.
std::optional<std::string_view> header_value(std::string_view line);

// The complete response, head and body, to one request text as read from the
// connection. The body is written through `send`, in chunks; returns false
// when writing stopped early.
bool answer_audio_request(std::string_view request_bytes, const std::string& root, const std::string& token,
                          const ChunkSink& send);

// Reads one request (up to the blank line that ends its head, at most 4096
// bytes) from `connection`, answers it and returns; the caller closes the
// connection. A head not complete within `request_limit` (the peer sent
// nothing, or trickles), the peer closing first, or an error: no response.
// The response stops when the reader takes nothing for `stall_limit`.
void serve_audio_connection(int connection, const std::string& root, const std::string& token,
                            std::chrono::milliseconds request_limit, std::chrono::milliseconds stall_limit);

}  // namespace nubo
