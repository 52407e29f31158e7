#pragma once
// The page files stored inside the program and how a request finds one.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nubo {

// One file of the built page as a raw Brotli stream.
struct StoredPageFile {
  const char* key;  // path below the page folder, with a leading "/"
  const unsigned char* data;
  std::size_t size;
  const char* sha256_hex;  // digest of the uncompressed file
};

// The set generated at build time from the page build.
std::span<const StoredPageFile> stored_page_files();

struct ServedPageFile {
  std::string key;
  std::string content_type;
  std::string bytes;
};

class PageFiles {
 public:
  explicit PageFiles(std::span<const StoredPageFile> files) : files_(files) {}

  // The stored file with exactly this key, or nullptr.
  const StoredPageFile* find(std::string_view key) const;
  // Decompresses a stored file; throws std::runtime_error on a broken stream.
  static std::string read(const StoredPageFile& file);
  // Answers a request path: drop one trailing "/", percent-decode, empty means
  // "index.html"; then try the path, path + ".html", path + "/index.html", and
  // the start page. Every request gets an answer.
  ServedPageFile serve(std::string_view request_path) const;
  // "'sha256-<base64>'" for each script, as a content security policy names them.
  std::vector<std::string> script_hashes() const;

 private:
  std::span<const StoredPageFile> files_;
};

// Content type by the file's extension.
std::string page_content_type(std::string_view key);

}  // namespace nubo
