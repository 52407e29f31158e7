/*
 * Runs ffmpeg to synthesise small inputs, and ffprobe or ffmpeg again to read back what an export
 * produced. A test builds an ExportMedia for its inputs, then hands the exported path to Probe,
 * which keeps the parsed JSON and answers questions from it, or to integrated_loudness. A tool run
 * that does not succeed becomes a std::runtime_error carrying the tool's standard error text.
 */
#pragma once
// Tiny media made by the real ffmpeg for export tests, and ffprobe/ebur128
// readings of what an export wrote.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "core/json_read.hpp"
#include "core/process.hpp"
#include "support/test_support.hpp"

namespace nubo::testing {

inline void make_media(const std::vector<std::string>& args) {
  const ProcessResult result = run_process("ffmpeg", args);
  if (!result.succeeded()) throw std::runtime_error("cannot make test media: " + result.standard_error);
}

// A 1-second stereo 440 Hz tone at 44.1 kHz and a 16x16 PNG cover.
struct ExportMedia {
  // Must stay the first member: both paths below are built from it, and destroying it removes the
  // files.
  TempDir dir;
  std::filesystem::path tone = dir.path() / "tone.wav";
  std::filesystem::path cover = dir.path() / "cover.png";

  ExportMedia() {
    // The sine source yields one channel, so "-ac 2" is what makes the tone stereo.
    make_media({"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=1:sample_rate=44100", "-ac",
                "2", tone.string()});
    make_media({"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=red:s=16x16", "-frames:v", "1", cover.string()});
  }
};

// What ffprobe sees in a file.
class Probe {
 public:
  explicit Probe(const std::filesystem::path& path) {
    const ProcessResult result =
        run_process("ffprobe", {"-v", "error", "-show_entries",
                                "stream=codec_name,codec_type,sample_rate:stream_disposition=attached_pic:"
                                "stream_tags:format_tags",
                                "-of", "json", path.string()});
    if (!result.succeeded()) throw std::runtime_error("ffprobe failed: " + result.standard_error);
    info_ = Json::parse(result.standard_output);
  }

  std::string audio_codec() const { return audio().value("codec_name", ""); }
  std::string sample_rate() const { return audio().value("sample_rate", ""); }

  // Cover art appears as a video stream, so the attached_pic disposition is what tells it from
  // real video.
  bool has_attached_picture() const {
    for (const auto& stream : info_["streams"]) {
      if (stream.value("codec_type", "") == "video" && stream["disposition"].value("attached_pic", 0) == 1) return true;
    }
    return false;
  }

  // A tag of the container or of the audio stream, by case-insensitive key.
  std::string tag(const std::string& key) const {
    // The container is searched first and wins when both hold the tag. Only the file's key is
    // lowered, so `key` must be given in lower case: a stored "TITLE" matches "title". The list
    // calls audio(), so a file without an audio stream throws even if the container has the tag.
    for (const Json* tags : {&info_["format"], &audio()}) {
      if (!tags->contains("tags")) continue;
      for (const auto& item : (*tags)["tags"].items()) {
        if (lower(item.key()) == key) return item.value().get<std::string>();
      }
    }
    return "<missing>";
  }

 private:
  static std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
  }
  const Json& audio() const {
    for (const auto& stream : info_["streams"]) {
      if (stream.value("codec_type", "") == "audio") return stream;
    }
    throw std::runtime_error("no audio stream");
  }
  Json info_;
};

// Integrated loudness in LUFS, measured by ffmpeg's ebur128 filter.
inline double integrated_loudness(const std::filesystem::path& path) {
  const ProcessResult result =
      run_process("ffmpeg", {"-hide_banner", "-nostats", "-i", path.string(), "-af", "ebur128", "-f", "null", "-"});
  // The heading anchors the match to the final summary, since progress lines also contain "I:".
  // The \s* spans the line break, so "Integrated loudness:", a new line and "I: -14.0 LUFS"
  // capture "-14.0".
  static const std::regex summary(R"(Integrated loudness:\s*I:\s*(-?[0-9.]+) LUFS)");
  std::smatch match;
  if (!result.succeeded() || !std::regex_search(result.standard_error, match, summary)) {
    throw std::runtime_error("cannot measure loudness: " + result.standard_error);
  }
  return std::strtod(match[1].str().c_str(), nullptr);
}

}  // namespace nubo::testing
