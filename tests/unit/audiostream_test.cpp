// The audiostream scheme's request handling as a plain function: the same
// range table as the loopback server, its own addressing and error answers.

#include <gtest/gtest.h>

#include "commands/system/audiostream.hpp"
#include "support/audio_fixture.hpp"

namespace nubo {
namespace {

namespace fs = std::filesystem;
using testing::AudioLibrary;
using testing::Headers;

std::string body_of(const AudioStreamResponse& response) {
  // A response without a file gives an empty string, so refusals can be passed in as well. A
  // stream that reports itself incomplete fails the calling test but does not stop it.
  std::string body;
  if (!response.file) return body;
  const bool complete = stream_file_span(response.file->fd.get(), response.start, response.length,
                                         [&body](const char* data, std::size_t size) {
                                           body.append(data, size);
                                           return true;
                                         });
  EXPECT_TRUE(complete);
  return body;
}

// Puts nothing between host and path, so the path has to bring its own leading slash, as an
// absolute path does.
std::string uri_for(const fs::path& path) { return "audiostream://localhost" + testing::percent_encode_path(path.string()); }

class AudioStreamTest : public ::testing::Test {
 protected:
  // An empty name gives the library folder itself, because joining a path with "" only adds a
  // trailing separator. The default range stands for a request without one.
  AudioStreamResponse get(const std::string& name, const std::optional<std::string>& range = std::nullopt) {
    return handle_audiostream_request(uri_for(library_.library() / name), range);
  }
  // GoogleTest builds a new fixture object for each test, so a test that rewrites the
  // configuration does not affect the next one.
  AudioLibrary library_;
};

TEST_F(AudioStreamTest, RangesGiveTheServersHeadersAndBytes) {
  for (const auto& c : testing::shared_range_cases()) {
    const AudioStreamResponse response = get(c.file, c.range);
    EXPECT_EQ(response.status, c.status) << c.description;
    EXPECT_EQ(Headers(response.headers), c.headers) << c.description;
    const std::string body = body_of(response);
    // substr cuts a length that runs past the end but throws if body_start lies beyond the file
    // size, so even a case without a body needs a start within the file.
    const std::string expected = library_.file_bytes(c.file).substr(c.body_start, c.body_length);
    EXPECT_EQ(body.size(), expected.size()) << c.description;
    // Compared as a bool so that a mismatch does not print two whole audio bodies; the size check
    // above gives the readable hint.
    EXPECT_TRUE(body == expected) << c.description;
  }
}

TEST_F(AudioStreamTest, RangeValuesAreTakenAsTheyAre) {
  struct Case {
    const char* description;
    std::string range;
    int status;
    std::string content_range;  // empty: none
  };
  // Two outcomes are told apart here. A value that is not accepted as a range at all is ignored
  // and the whole file comes with 200. A blank or tab after the end only spoils the end number, so
  // "bytes=0-9 " is read like "bytes=0-" and gives 0-999 of 1000 with 206.
  const Case cases[] = {
      {"blank before the unit", " bytes=0-9", 200, ""},
      {"blank after the end: open-ended", "bytes=0-9 ", 206, "bytes 0-999/1000"},
      {"tab after the end: open-ended", "bytes=0-9\t", 206, "bytes 0-999/1000"},
      {"a letter outside ASCII", "bytes=0-9\xC3\xA9", 200, ""},
      {"a control character", "bytes=0-9\x01", 200, ""},
  };
  for (const auto& c : cases) {
    const AudioStreamResponse response = get("small.mp3", c.range);
    EXPECT_EQ(response.status, c.status) << c.description;
    std::string content_range;
    for (const auto& [name, value] : response.headers) {
      if (name == "Content-Range") content_range = value;
    }
    EXPECT_EQ(content_range, c.content_range) << c.description;
  }
}

TEST_F(AudioStreamTest, AddressesAndRefusals) {
  const std::string lib = testing::percent_encode_path(library_.library().string());
  const std::string home = testing::percent_encode_path(library_.home().string());
  const Headers none;
  struct Case {
    const char* description;
    std::string uri;
    int status;
  };
  // Inside the library a missing file is 404, but outside it the answer is 403 whether or not the
  // target exists, as the two dot-dot cases with outside.wav and nothing.wav show. The Music2 case
  // would get through a check that compared paths as plain strings instead of by folder.
  const Case cases[] = {
      {"the prefix twice", "audiostream://localhostaudiostream://localhost" + lib + "/small.mp3", 200},
      {"raw UTF-8 and an encoded blank", "audiostream://localhost" + lib + "/dir%20one/\xC3\xA9t\xC3\xA9.ogg", 200},
      {"a link inside the library", "audiostream://localhost" + lib + "/link-in.bin", 200},
      {"only the prefix", "audiostream://localhost", 404},
      {"not UTF-8 once decoded", "audiostream://localhost" + lib + "/%FF.mp3", 404},
      {"missing file in the library", "audiostream://localhost" + lib + "/nothing.mp3", 404},
      {"a NUL byte", "audiostream://localhost" + lib + "/small.mp3%00.txt", 404},
      {"dot-dot to a file outside", "audiostream://localhost" + lib + "/../outside.wav", 403},
      {"encoded dot-dot", "audiostream://localhost" + lib + "%2F..%2Foutside.wav", 403},
      {"dot-dot to nothing outside", "audiostream://localhost" + lib + "/../nothing.wav", 403},
      {"a link out of the library", "audiostream://localhost" + lib + "/link-out.wav", 403},
      {"a neighbour folder with the same start", "audiostream://localhost" + home + "/Music2/secret.wav", 403},
      {"a path outside entirely", "audiostream://localhost/etc/hostname", 403},
  };
  for (const auto& c : cases) {
    const AudioStreamResponse response = handle_audiostream_request(c.uri, std::nullopt);
    EXPECT_EQ(response.status, c.status) << c.description;
    // These refusals carry no headers at all, unlike the failed opens in the next test, which
    // answer 404 with the CORS header.
    if (c.status != 200) {
      EXPECT_EQ(response.headers, none) << c.description;
      EXPECT_FALSE(response.file) << c.description;
    }
  }
}

TEST_F(AudioStreamTest, FilesThatCannotBeOpenedAreNotFoundWithCors) {
  const Headers cors{{"Access-Control-Allow-Origin", "*"}};
  // Removed between the check and the serving thread.
  const fs::path doomed = library_.library() / "doomed.wav";
  testing::write_file(doomed, "abc");
  auto checked = check_audiostream_request(uri_for(doomed), std::nullopt);
  // Has to be an ASSERT: std::get below throws if the check has already answered with a response
  // instead of a job.
  ASSERT_TRUE(std::holds_alternative<AudioStreamJob>(checked));
  fs::remove(doomed);
  const AudioStreamResponse removed = serve_audio_stream(std::get<AudioStreamJob>(checked));
  EXPECT_EQ(removed.status, 404);
  EXPECT_EQ(removed.headers, cors);

  // Both lie inside the library and fail only on being opened as a file. Opening a pipe for
  // reading without a writer blocks by default, so this case also shows that the request returns.
  for (const char* name : {"", "fifo.wav"}) {  // the library folder itself, a named pipe
    const AudioStreamResponse response = get(name);
    EXPECT_EQ(response.status, 404) << name;
    EXPECT_EQ(response.headers, cors) << name;
  }
}

TEST_F(AudioStreamTest, TheLibraryFolderIsReadForEveryRequest) {
  const fs::path second = library_.home() / "Second";
  testing::write_file(second / "other.wav", testing::patterned_bytes(20, 9));
  EXPECT_EQ(get("small.mp3").status, 200);
  // The folder sits beside the library, so it is refused until the configuration points at it.
  EXPECT_EQ(handle_audiostream_request(uri_for(second / "other.wav"), std::nullopt).status, 403);

  library_.point_config_at(second);
  EXPECT_EQ(get("small.mp3").status, 403);
  const AudioStreamResponse moved = handle_audiostream_request(uri_for(second / "other.wav"), std::nullopt);
  EXPECT_EQ(moved.status, 200);
  EXPECT_EQ(body_of(moved), testing::patterned_bytes(20, 9));

  // Empty text, cut-off JSON, an array, a library_path of the wrong type and a missing
  // library_path: each leaves no library to allow, so even a file that was served before is
  // refused.
  const char* unusable[] = {"", "{", "[\"/x\"]", "{\"library_path\": 1}", "{\"database_path\": \"/x\"}"};
  for (const char* text : unusable) {
    library_.write_config(text);
    const AudioStreamResponse response = get("small.mp3");
    EXPECT_EQ(response.status, 403) << text;
    EXPECT_TRUE(response.headers.empty()) << text;
  }
  fs::remove(library_.home() / ".local/share/com.tombrefi.nubo/config.json");
  EXPECT_EQ(get("small.mp3").status, 403);
}

}  // namespace
}  // namespace nubo
