/*
 * Builds a small music library on disk inside a fake home, and holds the table of range requests
 * together with the replies they must get. The constructor fills the folder with files whose bytes
 * can be computed again from size and seed, then writes a config that names the folder. The table
 * refers to those files by name and size, so the two must change together. Each case gives the
 * status, the headers and the offset and length of the body, which a test can cut out of the
 * file's bytes; the headers can also be turned into the exact text of an HTTP head.
 */
#include "support/audio_fixture.hpp"

#include <sys/stat.h>

#include <fstream>
#include <stdexcept>

#include "core/paths.hpp"

namespace nubo::testing {

namespace fs = std::filesystem;

// The same size and seed give the same bytes. With seed 1, byte 0 is 1, byte 1 is 32 and byte 256
// is 2. Without the i / 256 term the pattern would repeat every 256 bytes, and a slice taken 256
// bytes off would still look right; with it the repeat comes only after 65,536.
std::string patterned_bytes(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + i / 256 + seed) & 0xFF);
  return bytes;
}

// Works byte by byte, so a space becomes %20 and é, two bytes in UTF-8, becomes %C3%A9. Slashes
// stay, because the result is still a path.
std::string percent_encode_path(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : path) {
    // A plain char may be signed, and a byte such as C3 would then be negative and give an index
    // outside the table.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
        c == '/' || c == '.' || c == '_' || c == '-') {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    }
  }
  return encoded;
}

// library_ is made from home_, so home_ must be declared before it in the class. Each file has its
// own seed, so bytes served from the wrong one do not match.
AudioLibrary::AudioLibrary() : library_(home_.path() / "Music") {
  write_file(library_ / "small.mp3", patterned_bytes(kSmallSize, 1));
  write_file(library_ / "big.wav", patterned_bytes(kBigSize, 2));
  write_file(library_ / "empty.flac", "");
  write_file(library_ / "dir one" / "\xC3\xA9t\xC3\xA9.ogg", patterned_bytes(300, 3));
  // This folder's name begins with the library's, so a check that only compares the start of the
  // path would take it for part of the library.
  write_file(home_.path() / "Music2" / "secret.wav", patterned_bytes(50, 4));
  write_file(home_.path() / "outside.wav", patterned_bytes(60, 5));
  // Relative targets are resolved from the folder of the link: this one stays inside the library,
  // the next one leads out of it.
  fs::create_symlink("small.mp3", library_ / "link-in.bin");
  fs::create_symlink("../outside.wav", library_ / "link-out.wav");
  // Opening a fifo for reading normally waits for a writer, so code that opens before checking the
  // file type would hang here.
  if (mkfifo((library_ / "fifo.wav").c_str(), 0600) != 0) throw std::runtime_error("cannot make a fifo");
  point_config_at(library_);
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string AudioLibrary::file_bytes(const std::string& name) const {
  std::ifstream in(library_ / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The text is written as given, so a test can also store a config that does not parse.
void AudioLibrary::write_config(const std::string& text) const { write_file(app_data_dir() / "config.json", text); }

void AudioLibrary::point_config_at(const fs::path& folder) const {
  Json config = Json::object();
  config["library_path"] = folder.string();
  config["database_path"] = (folder / ".nubo.db").string();
  config["ffmpeg_path"] = nullptr;
  config["setup_complete"] = true;
  write_config(config.dump(2));
}

std::vector<RangeCase> shared_range_cases() {
  constexpr std::size_t small = AudioLibrary::kSmallSize, big = AudioLibrary::kBigSize;
  const auto whole = [](const char* type, std::size_t length) {
    return Headers{{"Content-Type", type},
                   {"Content-Length", std::to_string(length)},
                   {"Accept-Ranges", "bytes"},
                   {"Access-Control-Allow-Origin", "*"}};
  };
  // Both ends are inclusive, hence the + 1: bytes 990 to 999 of 1000 have length 10 and the range
  // text bytes 990-999/1000.
  const auto partial = [](const char* type, std::size_t start, std::size_t end, std::size_t size) {
    return Headers{{"Content-Type", type},
                   {"Content-Length", std::to_string(end - start + 1)},
                   {"Content-Range", "bytes " + std::to_string(start) + "-" + std::to_string(end) + "/" +
                                         std::to_string(size)},
                   {"Accept-Ranges", "bytes"},
                   {"Access-Control-Allow-Origin", "*"}};
  };
  // There is no range to name, so a star stands in its place before the size, and the body is
  // empty.
  const auto unsatisfiable = [](std::size_t size) {
    return Headers{{"Content-Range", "bytes */" + std::to_string(size)},
                   {"Content-Length", "0"},
                   {"Access-Control-Allow-Origin", "*"}};
  };
  const char* mp3 = "audio/mpeg";
  // An unusable end only opens the range, but an unusable start discards the whole header and
  // gives 200. So 18446744073709551616, which is 2 to the power of 64, is ignored as an end and
  // voids the range as a start, while one less still fits 64 bits and gives 416 as a start past
  // the end.
  return {
      // Unranged: the whole file, also past 1 MiB.
      {"small file, no range", "small.mp3", std::nullopt, 200, whole(mp3, small), 0, small},
      {"large file, no range: all of it", "big.wav", std::nullopt, 200, whole("audio/wav", big), 0, big},
      {"empty file, no range", "empty.flac", std::nullopt, 200, whole("audio/flac", 0), 0, 0},
      // Open-ended and closed ranges.
      {"large file, bytes=0-: all of it", "big.wav", "bytes=0-", 206, partial("audio/wav", 0, big - 1, big), 0, big},
      {"closed range", "small.mp3", "bytes=0-99", 206, partial(mp3, 0, 99, small), 0, 100},
      {"end past the end is clamped", "small.mp3", "bytes=990-5000", 206, partial(mp3, 990, 999, small), 990, 10},
      {"the last byte", "small.mp3", "bytes=999-", 206, partial(mp3, 999, 999, small), 999, 1},
      {"start only, no dash", "small.mp3", "bytes=100", 206, partial(mp3, 100, 999, small), 100, 900},
      {"several ranges: the first start, open-ended", "small.mp3", "bytes=0-99,200-299", 206,
       partial(mp3, 0, 999, small), 0, small},
      {"plus signs", "small.mp3", "bytes=+5-+9", 206, partial(mp3, 5, 9, small), 5, 5},
      {"end not a number", "small.mp3", "bytes=5-x", 206, partial(mp3, 5, 999, small), 5, 995},
      {"end beyond 64 bits: open-ended", "small.mp3", "bytes=10-18446744073709551616", 206,
       partial(mp3, 10, 999, small), 10, 990},
      // Nothing to serve: 416, never made-up bytes.
      {"start at the end", "small.mp3", "bytes=1000-", 416, unsatisfiable(small)},
      {"start past the end", "small.mp3", "bytes=2000-3000", 416, unsatisfiable(small)},
      {"empty file, bytes=0-", "empty.flac", "bytes=0-", 416, unsatisfiable(0)},
      {"largest start", "small.mp3", "bytes=18446744073709551615-", 416, unsatisfiable(small)},
      // Unusable ranges: served as if there were none.
      {"end before start", "small.mp3", "bytes=500-100", 200, whole(mp3, small), 0, small},
      {"suffix range", "small.mp3", "bytes=-500", 200, whole(mp3, small), 0, small},
      {"unit in capitals", "small.mp3", "Bytes=0-10", 200, whole(mp3, small), 0, small},
      {"empty start", "small.mp3", "bytes=", 200, whole(mp3, small), 0, small},
      {"start not a number", "small.mp3", "bytes=a-5", 200, whole(mp3, small), 0, small},
      {"start beyond 64 bits", "small.mp3", "bytes=18446744073709551616-", 200, whole(mp3, small), 0, small},
  };
}

// Any status not listed is given the reason Forbidden, so a new status needs its own branch.
// Headers keep the order of the list, which matters when the text is compared exactly.
std::string expected_http_head(int status, const Headers& headers) {
  const char* reason = status == 200   ? "OK"
                       : status == 206 ? "Partial Content"
                       : status == 416 ? "Range Not Satisfiable"
                       : status == 400 ? "Bad Request"
                       : status == 404 ? "Not Found"
                                       : "Forbidden";
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
  for (const auto& [name, value] : headers) head += name + ": " + value + "\r\n";
  return head + "\r\n";
}

}  // namespace nubo::testing
