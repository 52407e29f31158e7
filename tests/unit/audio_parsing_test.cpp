// The text steps of request reading: percent-decoding, finding the Range
// line, lossy UTF-8 and white space, content types, the token's form.

#include <gtest/gtest.h>

#include <set>

#include "commands/system/audio_files.hpp"
#include "commands/system/audio_http.hpp"
#include "commands/system/audio_server.hpp"
#include "core/percent_decode.hpp"
#include "core/utf8.hpp"
#include "core/white_space.hpp"

namespace nubo {
namespace {

// Checks the text functions behind the audio server against small tables of input and expected
// result, with no socket or audio file involved. The tests are independent and cover percent
// escapes, picking out the Range line, lossy UTF-8 and blanks, the content type of a path, and the
// form of the token.
TEST(PercentDecode, EscapesBecomeBytesAndMalformedOnesStay) {
  struct Case {
    const char* input;
    std::optional<std::string> expected;  // none: not UTF-8
  };
  // Decoding is a single pass: in "%%41" the first percent sign has no two hex digits after it and
  // stays, then %41 becomes A. Validity is judged on the decoded bytes, so %C3%A9 passes while %C3
  // alone is an unfinished sequence. A plus sign is not a space here.
  const Case cases[] = {
      {"/music/song.wav", "/music/song.wav"},
      {"a%20b", "a b"},
      {"%41%42", "AB"},
      {"%c3%a9", "\xC3\xA9"},
      {"%C3%A9", "\xC3\xA9"},
      {"%E2%82%AC", "\xE2\x82\xAC"},
      {"%zz", "%zz"},
      {"%4z", "%4z"},
      {"%%41", "%A"},
      {"%%%", "%%%"},
      {"100%", "100%"},
      {"x%4", "x%4"},
      {"a+b", "a+b"},
      {"%2F%2e%2E%5C", "/..\\"},
      {"", ""},
      {"%C3", std::nullopt},
      {"%FF", std::nullopt},
      {"%ED%A0%80", std::nullopt},  // a surrogate half
  };
  for (const auto& c : cases) EXPECT_EQ(percent_decode(c.input), c.expected) << c.input;
  // An escaped NUL becomes a real byte in a string of length 1. The expected value is built by
  // count, since a "\0" literal would convert to an empty string.
  EXPECT_EQ(percent_decode(std::string_view("%00", 3)), std::string(1, '\0'));
}

TEST(PercentDecode, InputWithoutEscapesIsNotCopied) {
  // No value here means there was nothing to decode, not that decoding failed. A lone percent sign
  // is enough to get a text back, even one equal to the input.
  EXPECT_FALSE(percent_decode_bytes("/music/a b+c.wav").has_value());
  EXPECT_EQ(percent_decode_bytes("100%"), "100%");
}

TEST(FindRangeHeader, TheFirstLineNamedRangeAsWritten) {
  struct Case {
    const char* description;
    const char* request;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"an ordinary header", "GET / HTTP/1.1\r\nHost: x\r\nRange: bytes=0-9\r\n\r\n", "Range: bytes=0-9"},
      {"capitals kept", "GET / HTTP/1.1\r\nRANGE: bytes=0-99\r\n\r\n", "RANGE: bytes=0-99"},
      {"the first of two", "GET /\nrange: a\nRange: b\n", "range: a"},
      {"a blank before the colon", "GET /\r\nRange : bytes=0-9\r\n\r\n", std::nullopt},
      {"a longer name", "GET /\r\nRanges: bytes=0-9\r\n\r\n", std::nullopt},
      {"no such line", "GET / HTTP/1.1\r\nHost: x\r\n\r\n", std::nullopt},
      {"the request line counts", "range:/x HTTP/1.1\r\n\r\n", "range:/x HTTP/1.1"},
      {"after the blank line too", "GET /\r\n\r\nRange: bytes=1-\r\n", "Range: bytes=1-"},
      {"a last line without a line feed keeps its carriage return", "GET /\r\nRange: bytes=1-\r",
       "Range: bytes=1-\r"},
      {"a carriage return inside a line stays", "GET /\r\nRange: a\rb\r\n", "Range: a\rb"},
      {"empty text", "", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto found = find_range_header(c.request);
    EXPECT_EQ(found ? std::optional<std::string>(*found) : std::nullopt, c.expected) << c.description;
  }
  // The value starts right after the first colon and is not trimmed, so the blank stays and later
  // colons belong to the value. Without a colon there is no value.
  EXPECT_EQ(header_value("Range: bytes=0-"), " bytes=0-");
  EXPECT_EQ(header_value("Range:a:b"), "a:b");
  EXPECT_EQ(header_value("Range"), std::nullopt);
}

TEST(Utf8Text, LossyDecodingAndWhiteSpace) {
  EXPECT_EQ(utf8_lossy("ok \xC3\xA9"), "ok \xC3\xA9");
  // The literal is split because a hex escape takes as many hex digits as follow, and "b" would be
  // read as part of it.
  EXPECT_EQ(utf8_lossy("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
  // A truncated sequence is one replacement, and the byte after it is kept.
  EXPECT_EQ(utf8_lossy("\xE2\x82" "A"), "\xEF\xBF\xBD" "A");
  // 0xC0 cannot start a sequence in UTF-8, so it and the stray 0xAF are replaced one by one,
  // unlike the truncated pair above.
  EXPECT_EQ(utf8_lossy("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");

  EXPECT_EQ(trim_white_space(" \t bytes=1- \r\n"), "bytes=1-");
  EXPECT_EQ(trim_white_space("\xC2\xA0x\xE3\x80\x80"), "x");  // no-break and ideographic spaces
  EXPECT_EQ(trim_white_space("  "), "");
  // The bytes E2 80 83 are an em space and separate fields too. The escaped %20 is not a blank at
  // this stage, so the path stays one field.
  const std::vector<std::string_view> fields = split_white_space("  GET\t /a%20b \xE2\x80\x83HTTP/1.1 ");
  EXPECT_EQ(fields, (std::vector<std::string_view>{"GET", "/a%20b", "HTTP/1.1"}));
  EXPECT_TRUE(split_white_space(" \r ").empty());
}

TEST(ContentType, ByTheLowerCasedExtension) {
  // The text after the last dot of the file name decides. A dot in a folder name does not count,
  // and a name that merely starts with a dot, such as ".wav", has no extension.
  const std::pair<const char*, const char*> cases[] = {
      {"/m/a.mp3", "audio/mpeg"},      {"/m/B.WAV", "audio/wav"},
      {"/m/c.aac", "audio/aac"},       {"/m/d.m4a", "audio/mp4"},
      {"/m/e.ogg", "audio/ogg"},       {"/m/f.Opus", "audio/ogg; codecs=opus"},
      {"/m/g.flac", "audio/flac"},     {"/m/h.aif", "audio/x-aiff"},
      {"/m/i.aiff", "audio/x-aiff"},   {"/m/mix.final.mp3", "audio/mpeg"},
      {"/m/a.mp3.bak", "application/octet-stream"},
      {"/m/.wav", "application/octet-stream"},
      {"/m/noext", "application/octet-stream"},
      {"/m/trailing.", "application/octet-stream"},
      {"/m.wav/noext", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for(path), type) << path;
}

TEST(AudioToken, ThirtyTwoHexDigitsFreshEachTime) {
  std::string encoded;
  // The bytes cover a leading zero digit and values above 0x7F: 0x0f must give "0f", not "f".
  const unsigned char bytes[] = {0x00, 0x0f, 0xa0, 0xff};
  hex_encode(bytes, sizeof bytes, encoded);
  EXPECT_EQ(encoded, "000fa0ff");

  std::set<std::string> tokens;
  for (int i = 0; i < 20; ++i) {
    const std::string token = generate_audio_token();
    EXPECT_EQ(token.size(), 32u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
    tokens.insert(token);
  }
  // A set drops duplicates, so 20 entries mean that the 20 tokens all differ.
  EXPECT_EQ(tokens.size(), 20u);
}

}  // namespace
}  // namespace nubo
