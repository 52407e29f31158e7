/*
 * Finds page files held in the program as Brotli streams and unpacks them for replies. serve turns
 * a request path into candidate keys, takes the first one that find knows and lets read decompress
 * it, anew on each call. script_hashes unpacks nothing and only re-encodes the stored digests.
 * PageFiles holds a span, not a copy, so the array behind it must outlive the object.
 */
#include "context/page_files.hpp"

#include <brotli/decode.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "core/percent_decode.hpp"

namespace nubo {

namespace {

// The size test must come first: for a shorter text the subtraction would wrap around and substr
// would throw.
bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Packs three bytes into 24 bits and writes them as four 6-bit letters, with "=" for missing
// bytes. The single byte 0x4D gives the indexes 19 and 16, so "TQ==".
std::string base64(const std::vector<unsigned char>& bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const unsigned chunk = (bytes[i] << 16) | ((i + 1 < bytes.size() ? bytes[i + 1] : 0) << 8) |
                           (i + 2 < bytes.size() ? bytes[i + 2] : 0);
    out += kAlphabet[(chunk >> 18) & 63];
    out += kAlphabet[(chunk >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(chunk >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[chunk & 63] : '=';
  }
  return out;
}

}  // namespace

// The comparison is case-sensitive, so "/A.JS" gets the general binary type.
std::string page_content_type(std::string_view key) {
  if (ends_with(key, ".html")) return "text/html";
  if (ends_with(key, ".js")) return "text/javascript";
  if (ends_with(key, ".css")) return "text/css";
  return "application/octet-stream";
}

const StoredPageFile* PageFiles::find(std::string_view key) const {
  for (const auto& file : files_) {
    if (key == file.key) return &file;
  }
  return nullptr;
}

std::string PageFiles::read(const StoredPageFile& file) {
  using State = std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)>;
  State state(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) throw std::runtime_error("cannot create a Brotli decoder");
  std::string out;
  std::size_t available_in = file.size;
  const std::uint8_t* next_in = file.data;
  char buffer[65536];
  for (;;) {
    // The decoder lowers available_out by what it writes, so the difference from the buffer size
    // is the output of this turn. The input position carries over between turns.
    std::size_t available_out = sizeof buffer;
    auto* next_out = reinterpret_cast<std::uint8_t*>(buffer);
    const auto result = BrotliDecoderDecompressStream(state.get(), &available_in, &next_in,
                                                      &available_out, &next_out, nullptr);
    out.append(buffer, sizeof buffer - available_out);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) return out;
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    // A request for more input also ends here: the whole file was offered at the start, so the
    // stream is cut short.
    throw std::runtime_error(std::string("cannot decompress page file ") + file.key);
  }
}

ServedPageFile PageFiles::serve(std::string_view request_path) const {
  if (!request_path.empty() && request_path.back() == '/') request_path.remove_suffix(1);
  // The slash is dropped before decoding, so an encoded one at the end stays. A path that cannot
  // be decoded is used as it was sent.
  std::string path = percent_decode_bytes(request_path).value_or(std::string(request_path));
  if (path.empty()) path = "index.html";
  if (path.front() != '/') path.insert(path.begin(), '/');
  const StoredPageFile* file = nullptr;
  // For "/about/" this tries "/about", "/about.html", "/about/index.html" and then "/index.html".
  for (const std::string& candidate : {path, path + ".html", path + "/index.html", std::string("/index.html")}) {
    file = find(candidate);
    if (file != nullptr) break;
  }
  if (file == nullptr) throw std::runtime_error("the page has no start page");
  return ServedPageFile{file->key, page_content_type(file->key), read(*file)};
}

std::vector<std::string> PageFiles::script_hashes() const {
  std::vector<std::string> hashes;
  for (const auto& file : files_) {
    if (!ends_with(file.key, ".js")) continue;
    std::vector<unsigned char> digest;
    // Two hex digits make one byte, so "41" becomes 4 * 16 + 1 = 65; a lone last digit is left
    // out.
    for (const char* p = file.sha256_hex; p[0] != '\0' && p[1] != '\0'; p += 2) {
      digest.push_back(static_cast<unsigned char>(hex_digit_value(p[0]) * 16 + hex_digit_value(p[1])));
    }
    hashes.push_back("'sha256-" + base64(digest) + "'");
  }
  return hashes;
}

}  // namespace nubo
