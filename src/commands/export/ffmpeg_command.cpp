/*
 * Turns one track and one output format into an FFmpeg run and judges the file it leaves.
 * run_ffmpeg drives the rest: it settles the cover and the source rate, has ffmpeg_arguments build
 * the command line, and runs it. The error output of a failed run becomes the failure text. After
 * a good run, a WAV file gets its ID3 chunk, a normalised output's loudness is read from FFmpeg's
 * standard output, and a 32-bit FLAC's header is checked for the depth really written. Misses in
 * loudness or depth become shortfalls, while a launch, conversion or tagging error ends the run as
 * a failure.
 */
#include "commands/export/ffmpeg_command.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <regex>
#include <system_error>
#include <type_traits>

#include "commands/export/utf8_text.hpp"
#include "commands/export/wav_tags.hpp"
#include "core/errors.hpp"
#include "core/process.hpp"
#include "core/utf8.hpp"

namespace nubo::exporting {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kErrorTailBytes = 400;
// The same ceiling is written as TP=-1.5 in the filter text of ffmpeg_arguments; change both
// together, or the reason given for a shortfall will be wrong.
constexpr double kPeakCeilingDbtp = -1.5;
// How far a normalised output may land from its target before the job says so.
constexpr double kLoudnessTolerance = 1.0;
// A sample peak this close under the ceiling means the limiter held the level down.
constexpr double kNearCeilingDb = 1.5;
// The meter's floor: nothing above its gate, a silent output.
constexpr double kSilentLufs = -69.9;

// The fallback replaces only an absent bitrate, so 320 gives "320k" and a stored 0 would give
// "0k".
std::string bitrate_text(const std::optional<std::int32_t>& bitrate, int fallback) {
  return std::to_string(bitrate.value_or(fallback)) + "k";
}

// Depth 16 with "le" gives "pcm_s16le". An absent depth, or one other than 16 and 32, becomes 24.
std::string pcm_codec(const std::optional<std::int32_t>& bit_depth, const char* endian) {
  const int depth = bit_depth.value_or(24);
  const char* size = depth == 16 ? "16" : depth == 32 ? "32" : "24";
  return std::string("pcm_s") + size + endian;
}

void append(std::vector<std::string>& to, const std::vector<std::string>& items) {
  to.insert(to.end(), items.begin(), items.end());
}

// An absent value adds no argument at all, but a present empty string is still passed on as
// "key=".
void append_tag(std::vector<std::string>& to, std::string_view key, const std::optional<std::string>& value) {
  if (value) append(to, metadata_arg(key, *value));
}

void append_tag(std::vector<std::string>& to, std::string_view key, const std::optional<std::int32_t>& value) {
  if (value) append(to, metadata_arg(key, std::to_string(*value)));
}

// An error while asking, such as a folder that may not be searched, counts as absent instead of
// throwing.
bool exists(const std::string& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  return !error && fs::exists(status);
}

// Each byte is widened before its shift; a byte of 0x80 or more shifted by 24 as a plain int would
// reach the sign bit.
std::uint32_t little_endian_u32(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// The rate in a WAV file's "fmt " chunk, read without starting a program:
// masters are mostly WAV, and a probe per track would cost more than the header.
std::optional<std::int64_t> wav_sample_rate(const std::string& path) {
  // Bounds the walk, so a damaged file full of tiny or empty chunks cannot keep the loop busy for
  // long.
  constexpr std::uint32_t kMaxChunks = 64;
  std::ifstream in(path, std::ios::binary);
  unsigned char riff[12];
  if (!in.read(reinterpret_cast<char*>(riff), sizeof riff)) return std::nullopt;
  if ((std::memcmp(riff, "RIFF", 4) != 0 && std::memcmp(riff, "RF64", 4) != 0) || std::memcmp(riff + 8, "WAVE", 4) != 0) {
    return std::nullopt;
  }
  for (std::uint32_t chunk = 0; chunk < kMaxChunks; ++chunk) {
    unsigned char header[8];
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return std::nullopt;
    const std::uint32_t size = little_endian_u32(header + 4);
    if (std::memcmp(header, "fmt ", 4) == 0) {
      unsigned char format[8];
      // The sample rate is the second four bytes of the chunk body, after the two-byte format code
      // and the two-byte channel count, so eight bytes are enough to read.
      if (size < 16 || !in.read(reinterpret_cast<char*>(format), sizeof format)) return std::nullopt;
      const std::uint32_t rate = little_endian_u32(format + 4);
      return rate == 0 ? std::nullopt : std::optional<std::int64_t>(rate);
    }
    // Chunk bodies are padded to an even length: a size of 5 skips 6 bytes. The size is widened
    // first, so the largest 32-bit value plus its pad byte does not wrap to zero.
    in.seekg(static_cast<std::streamoff>(size) + (size & 1), std::ios::cur);
  }
  return std::nullopt;
}

std::string ffprobe_beside(const std::string& ffmpeg_path) {
  const fs::path folder = fs::path(ffmpeg_path).parent_path();
  // A bare "ffmpeg" has no parent folder and goes straight to the plain name; "/opt/bin/ffmpeg"
  // tries "/opt/bin/ffprobe" first.
  if (!folder.empty()) {
    const fs::path sibling = folder / "ffprobe";
    if (exists(sibling.string())) return sibling.string();
  }
  return "ffprobe";
}

}  // namespace

// Names are matched with their exact case. The extension returned here also steers later steps:
// the cover, the extra ISRC tag, the ID3 chunk and the FLAC depth check all depend on it.
FormatSettings codec_args_for_format(const ReleaseFormatInput& format) {
  const std::string& name = format.format;
  if (name == "flac") {
    // Every depth but 16, an absent one included, asks for 32-bit samples. What the encoder made
    // of that is checked after the run.
    const bool sixteen = format.bit_depth && *format.bit_depth == 16;
    return {{"-c:a", "flac", "-sample_fmt", sixteen ? "s16" : "s32", "-compression_level", "8"}, "flac"};
  }
  // The AIFF muxer keeps only title and copyright in its own chunks; the ID3
  // chunk carries the other tags and the cover.
  if (name == "aiff") return {{"-c:a", pcm_codec(format.bit_depth, "be"), "-write_id3v2", "1"}, "aiff"};
  if (name == "wav") return {{"-c:a", pcm_codec(format.bit_depth, "le")}, "wav"};
  // No quality switch: with it LAME encodes at a variable rate and ignores the
  // chosen one.
  if (name == "mp3") {
    return {{"-c:a", "libmp3lame", "-b:a", bitrate_text(format.bitrate, 320), "-id3v2_version", "3"}, "mp3"};
  }
  if (name == "aac") return {{"-c:a", "aac", "-b:a", bitrate_text(format.bitrate, 256)}, "m4a"};
  if (name == "ogg") return {{"-c:a", "libvorbis", "-b:a", bitrate_text(format.bitrate, 192)}, "ogg"};
  return {{"-c:a", "copy"}, "bin"};
}

std::vector<std::string> metadata_arg(std::string_view key, std::string_view value) {
  std::string pair(key);
  pair += '=';
  pair += value;
  return {"-metadata", std::move(pair)};
}

std::string loudness_target_text(double target) {
  // The longest fixed text of a double is well under 400 characters, so the conversion cannot run
  // out of room and its error code needs no check.
  char text[400];
  const auto result = std::to_chars(text, text + sizeof text, target, std::chars_format::fixed);
  return std::string(text, result.ptr);
}

bool format_takes_cover(const FormatSettings& settings) {
  return settings.extension != "wav" && settings.extension != "ogg";
}

// The order of the list matters. The track is input 0 and the cover input 1, which the -map values
// below rely on, and FFmpeg applies the options after the inputs to the output path that ends the
// list.
std::vector<std::string> ffmpeg_arguments(const ConversionInputs& inputs, const ReleaseFormatInput& format,
                                          const ExportTrack& track, std::size_t position) {
  // Only errors on standard error: the failure text then carries the cause,
  // not the banner and stream listing in front of it.
  std::vector<std::string> args{"-hide_banner", "-loglevel", "error", "-y", "-i", inputs.input_path};
  if (inputs.cover_path) append(args, {"-i", *inputs.cover_path});

  if (format.sample_rate) {
    append(args, {"-ar", std::to_string(*format.sample_rate)});
  } else if (format.normalize && inputs.source_sample_rate) {
    append(args, {"-ar", std::to_string(*inputs.source_sample_rate)});
  }
  // The normalised sound is split in two: [out] goes to the file, while [level] passes through the
  // meter, which prints its readings, and is then thrown away. Mapping "[out]" by name ties the
  // output file to the filtered sound.
  if (format.normalize) {
    // The filter's output also feeds a meter, whose readings come out on
    // standard output, so the level reached is known without a second pass.
    append(args, {"-filter_complex", "[0:a]loudnorm=I=" + loudness_target_text(format.lufs_target.value_or(-14.0)) +
                                         ":TP=-1.5:LRA=11:print_format=none,asplit=2[out][level];"
                                         "[level]ebur128=metadata=1:peak=sample,"
                                         "ametadata=mode=print:file=pipe\\\\:1,anullsink",
                  "-map", "[out]"});
  }
  const FormatSettings settings = codec_args_for_format(format);
  append(args, settings.arguments);

  append(args, metadata_arg("title", track.title));
  append_tag(args, "artist", track.artist);
  append_tag(args, "album", track.album);
  append_tag(args, "genre", track.genre);
  append_tag(args, "date", track.year);
  append_tag(args, "composer", track.composer);
  append_tag(args, "isrc", track.isrc);
  // "isrc" becomes a user text frame in ID3; readers of the code look in the standard frame.
  if (settings.extension == "mp3" || settings.extension == "aiff") append_tag(args, "TSRC", track.isrc);
  append_tag(args, "copyright", track.copyright);
  // Only an absent number falls back to the position, which counts from zero: position 0 becomes
  // track 1. id3_frames uses the same rule, so keep the two alike.
  const std::int64_t number = track.track_number ? *track.track_number : static_cast<std::int64_t>(position) + 1;
  append(args, metadata_arg("track", std::to_string(number)));
  append_tag(args, "disc", track.disc_number);

  if (inputs.cover_path) {
    // One -map switches off FFmpeg's own choice of streams, so with a cover the sound must be
    // mapped too. A normalised run has already mapped "[out]"; adding "0:a" there would put the
    // untreated sound in the file as a second stream.
    if (!format.normalize) append(args, {"-map", "0:a"});
    append(args, {"-map", "1:v", "-c:v", "copy", "-metadata:s:v", "title=Album cover",
                  "-metadata:s:v", "comment=Cover (front)", "-disposition:v", "attached_pic"});
  }
  args.push_back(inputs.output_path);
  return args;
}

std::string ffmpeg_failure_text(std::string_view standard_error) {
  static const std::regex context_prefix(R"(\[[^\]\n]* @ 0x[0-9a-fA-F]+\] ?)");
  // Decoding comes first because utf8_tail expects valid UTF-8. The prefixes go before the cut, so
  // they use up none of the kept bytes and none is left half removed.
  const std::string text = std::regex_replace(nubo::utf8_lossy(standard_error), context_prefix, "");
  return "ffmpeg failed: " + utf8_tail(text, kErrorTailBytes);
}

std::optional<OutputLevels> read_output_levels(std::string_view printed) {
  const auto last_value = [&](std::string_view key) -> std::optional<double> {
    // The meter prints running values as the sound passes, so the last occurrence is the one that
    // covers the whole track. The "=" in the key keeps longer names with the same beginning from
    // matching.
    const std::size_t at = printed.rfind(key);
    if (at == std::string_view::npos) return std::nullopt;
    const char* begin = printed.data() + at + key.size();
    double value = 0;
    const auto parsed = std::from_chars(begin, printed.data() + printed.size(), value);
    if (parsed.ec != std::errc()) return std::nullopt;
    return value;
  };
  const auto loudness = last_value("lavfi.r128.I=");
  const auto peak = last_value("lavfi.r128.sample_peak=");
  // Both readings are needed: the loudness tells whether the target was missed, the peak tells
  // why.
  if (!loudness || !peak) return std::nullopt;
  return OutputLevels{*loudness, *peak};
}

std::optional<std::string> loudness_shortfall(double target, const std::optional<OutputLevels>& levels) {
  const std::string asked = loudness_target_text(target);
  if (!levels) return "its loudness could not be measured, so the " + asked + " LUFS asked is not confirmed";
  const double reached = levels->integrated_lufs;
  if (std::fabs(reached - target) <= kLoudnessTolerance) return std::nullopt;
  char reached_text[32];
  std::snprintf(reached_text, sizeof reached_text, "%.1f", reached);
  std::string text = "reached " + std::string(reached_text) + " LUFS, not the " + asked + " asked: ";
  // Turns the linear peak into decibels; -200 stands in for a peak of zero, which has no
  // logarithm.
  const double peak_db = levels->sample_peak > 0 ? 20 * std::log10(levels->sample_peak) : -200.0;
  if (reached <= kSilentLufs) return text + "the track is silent";
  // The limit works out at -3 dB. With a target of -14 and -16.3 reached, a peak of 0.8 is about
  // -1.9 dB and blames the ceiling; a peak of 0.5 is about -6 dB and falls through to the general
  // reason.
  if (reached < target && peak_db >= kPeakCeilingDbtp - kNearCeilingDb) {
    return text + "the " + loudness_target_text(kPeakCeilingDbtp) + " dBTP peak ceiling limits it";
  }
  return text + "the loudness filter could not hold this track at the target";
}

std::optional<int> flac_bits_per_sample(const std::string& path) {
  // "fLaC", the first block's header, then the stream info: the depth sits in
  // its 13th and 14th bytes, stored less one.
  std::ifstream in(path, std::ios::binary);
  unsigned char start[22];
  if (!in.read(reinterpret_cast<char*>(start), sizeof start)) return std::nullopt;
  // The top bit of the block header only marks the last metadata block, so it is masked off; type
  // 0 is the stream info.
  if (std::memcmp(start, "fLaC", 4) != 0 || (start[4] & 0x7F) != 0) return std::nullopt;
  // The five bits straddle two bytes. For 24 bits the stored value is 23: the low bit of the first
  // byte gives 16, the high half of the second gives 7, and adding one gives 24.
  return (((start[20] & 0x01) << 4) | (start[21] >> 4)) + 1;
}

std::vector<std::pair<std::string, std::string>> id3_frames(const ExportTrack& track, std::size_t position) {
  std::vector<std::pair<std::string, std::string>> frames{{"TIT2", track.title}};
  // Takes text and numbers alike: text is added as it is, numbers as decimal digits, and absent
  // values add no frame.
  const auto add = [&](const char* id, const auto& value) {
    if (!value) return;
    if constexpr (std::is_same_v<std::decay_t<decltype(*value)>, std::string>) {
      frames.emplace_back(id, *value);
    } else {
      frames.emplace_back(id, std::to_string(*value));
    }
  };
  add("TPE1", track.artist);
  add("TALB", track.album);
  add("TCON", track.genre);
  add("TDRC", track.year);
  add("TCOM", track.composer);
  add("TSRC", track.isrc);
  add("TCOP", track.copyright);
  const std::int64_t number = track.track_number ? *track.track_number : static_cast<std::int64_t>(position) + 1;
  frames.emplace_back("TRCK", std::to_string(number));
  add("TPOS", track.disc_number);
  return frames;
}

std::optional<std::int64_t> probe_sample_rate(const std::string& ffmpeg_path, const std::string& input) {
  if (const auto rate = wav_sample_rate(input)) return rate;
  try {
    const ProcessResult probe =
        run_process(ffprobe_beside(ffmpeg_path), {"-v", "error", "-select_streams", "a:0", "-show_entries",
                                                  "stream=sample_rate", "-of", "default=noprint_wrappers=1:nokey=1",
                                                  "-i", input},
                    kProbeTimeLimit);
    if (!probe.succeeded()) return std::nullopt;
    std::int64_t rate = 0;
    const std::string& out = probe.standard_output;
    // Parsing stops at the line end, so "44100\n" gives 44100; output that does not start with a
    // number gives nothing.
    const auto parsed = std::from_chars(out.data(), out.data() + out.size(), rate);
    if (parsed.ec != std::errc() || rate <= 0) return std::nullopt;
    return rate;
  } catch (const CommandError&) {
    // An unreadable rate does not fail the job: ffmpeg_arguments then leaves out "-ar".
    return std::nullopt;
  }
}

RunOutcome run_ffmpeg(const std::string& ffmpeg_path, const std::string& input_path, const std::string& output_path,
                      const ReleaseFormatInput& format, const ExportTrack& track, std::size_t position,
                      const std::optional<std::string>& cover_path) {
  ConversionInputs inputs{input_path, output_path, std::nullopt, std::nullopt};
  // A cover that is missing on disk or unfit for the format is left out, and the track is still
  // converted.
  if (cover_path && format_takes_cover(codec_args_for_format(format)) && exists(*cover_path)) {
    inputs.cover_path = cover_path;
  }
  if (format.normalize && !format.sample_rate) inputs.source_sample_rate = probe_sample_rate(ffmpeg_path, input_path);

  ProcessResult result;
  try {
    result = run_process(ffmpeg_path, ffmpeg_arguments(inputs, format, track, position));
  } catch (const CommandError& error) {
    return {"Failed to launch ffmpeg: " + std::string(error.what()), {}};
  }
  // Returns before the checks below, which read or change the output file and need a completed
  // run.
  if (!result.succeeded()) return {ffmpeg_failure_text(result.standard_error), {}};

  RunOutcome outcome;
  const std::string extension = codec_args_for_format(format).extension;
  if (extension == "wav") {
    // FFmpeg's INFO chunk has no composer, disc or ISRC, and no mark of its
    // text's character set.
    try {
      append_riff_chunk(output_path, "id3 ", id3_tag(id3_frames(track, position)));
    } catch (const CommandError& error) {
      return {"Failed to add the ID3 tags to " + output_path + ": " + error.what(), {}};
    }
  }
  if (format.normalize) {
    const auto shortfall =
        loudness_shortfall(format.lufs_target.value_or(-14.0), read_output_levels(result.standard_output));
    if (shortfall) outcome.shortfalls.push_back(*shortfall);
  }
  // An absent depth compares unequal to 32, so only an explicit request for 32 bits is checked.
  if (extension == "flac" && format.bit_depth == 32) {
    const auto bits = flac_bits_per_sample(output_path);
    if (!bits) {
      outcome.shortfalls.push_back("the written file has no FLAC stream header");
    } else if (*bits < 32) {
      outcome.shortfalls.push_back("written as " + std::to_string(*bits) +
                                   "-bit FLAC, not the 32 bits asked: this FFmpeg writes FLAC of at most " +
                                   std::to_string(*bits) + " bits");
    }
  }
  return outcome;
}

}  // namespace nubo::exporting
