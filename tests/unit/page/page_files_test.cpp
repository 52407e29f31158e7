// The page stored inside the program: every request gets an answer, and the
// stored streams give back the built files byte for byte.

#include <gtest/gtest.h>

#include <filesystem>

#include "context/page_files.hpp"
#include "support/test_support.hpp"

namespace nubo {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

// Scans the stored files in table order and answers the first key that ends with the suffix, or an
// empty string when none does. The size check comes first because the start position would wrap
// around for a key shorter than the suffix.
std::string key_ending(const PageFiles&, const std::string& suffix) {
  for (const auto& file : stored_page_files()) {
    const std::string key = file.key;
    if (key.size() >= suffix.size() && key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0) return key;
  }
  return {};
}

// The first script that index.html names, and the scripts of the views it loads later.
TEST(PageFiles, HoldTheStartPageOneStyleSheetAndTheScriptsItLoads) {
  const PageFiles pages(stored_page_files());
  const StoredPageFile* start = pages.find("/index.html");
  ASSERT_NE(start, nullptr);
  const std::string index = PageFiles::read(*start);
  int scripts = 0, sheets = 0;
  for (const auto& file : stored_page_files()) {
    const std::string key = file.key;
    if (key == "/index.html") continue;
    // The size test is strict, so a key that is nothing but ".js" does not count as a script.
    const bool script = key.size() > 3 && key.compare(key.size() - 3, 3, ".js") == 0;
    const bool sheet = key.size() > 4 && key.compare(key.size() - 4, 4, ".css") == 0;
    EXPECT_TRUE(script || sheet) << key;
    scripts += script;
    sheets += sheet;
    // Scripts are not held to this rule, since views may be loaded later by another script without
    // being named in index.html.
    if (sheet) {
      EXPECT_NE(index.find(key), std::string::npos) << key << " is not named by the start page";
    }
  }
  EXPECT_EQ(sheets, 1);
  EXPECT_GE(scripts, 2) << "the views load apart from the first script";
  // Matches the tag text exactly, attribute order included, so a page built with another order
  // fails here.
  const std::size_t named = index.find("<script type=\"module\" crossorigin src=\"");
  ASSERT_NE(named, std::string::npos);
  // The + 1 steps over the opening quote, and the next quote ends the key: src="/a/b.js" gives
  // /a/b.js.
  const std::size_t from = index.find('"', index.find("src=", named)) + 1;
  EXPECT_NE(pages.find(index.substr(from, index.find('"', from) - from)), nullptr);
}

TEST(PageFiles, DecompressToTheBuiltFiles) {
  for (const auto& file : stored_page_files()) {
    // Key + 1 drops the leading slash; with it the right side would be an absolute path and
    // replace NUBO_PAGE_DIST.
    const fs::path built = fs::path(NUBO_PAGE_DIST) / (file.key + 1);
    EXPECT_EQ(PageFiles::read(file), read_file(built)) << file.key;
  }
}

TEST(PageFiles, RequestsFallBackToTheStartPage) {
  const PageFiles pages(stored_page_files());
  const std::string script = key_ending(pages, ".js");
  std::string upper_script = script;
  for (auto& c : upper_script) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Keys match by exact case, so the upper-case script path gets the start page, as an unknown
  // path does. One trailing slash after a stored key is ignored.
  const struct {
    std::string path;
    std::string key;
    std::string type;
  } cases[] = {
      {"/", "/index.html", "text/html"},
      {"", "/index.html", "text/html"},
      {"/index.html", "/index.html", "text/html"},
      {"/index", "/index.html", "text/html"},
      {"/projects/detail", "/index.html", "text/html"},
      {"/favicon.ico", "/index.html", "text/html"},
      {script + ".map", "/index.html", "text/html"},
      {upper_script, "/index.html", "text/html"},
      {script, script, "text/javascript"},
      {script + "/", script, "text/javascript"},
      {key_ending(pages, ".css"), key_ending(pages, ".css"), "text/css"},
  };
  for (const auto& c : cases) {
    const ServedPageFile served = pages.serve(c.path);
    EXPECT_EQ(served.key, c.key) << c.path;
    EXPECT_EQ(served.content_type, c.type) << c.path;
    EXPECT_FALSE(served.bytes.empty()) << c.path;
  }
}

TEST(PageFiles, PercentEncodedPathsAreDecoded) {
  const PageFiles pages(stored_page_files());
  EXPECT_EQ(pages.serve("/%69ndex.html").key, "/index.html");
  const std::string script = key_ending(pages, ".js");
  std::string encoded = script;
  encoded.replace(encoded.find('/', 1), 1, "%2F");
  EXPECT_EQ(pages.serve(encoded).key, script);
}

TEST(PageFiles, NameEachScriptHashInPolicyForm) {
  const auto hashes = PageFiles(stored_page_files()).script_hashes();
  std::size_t scripts = 0;
  for (const auto& file : stored_page_files()) scripts += std::string(file.key).ends_with(".js");
  ASSERT_EQ(hashes.size(), scripts);
  for (const std::string& hash : hashes) {
    // A SHA-256 digest is 32 bytes, 44 characters in base64; with "sha256-" (7) and two quotes
    // that makes 53.
    EXPECT_EQ(hash.size(), 53u);
    EXPECT_EQ(hash.rfind("'sha256-", 0), 0u);
  }
}

}  // namespace
}  // namespace nubo
