// One FFmpeg run per track and format: the exact argument lists, the cleaned
// export names, the error texts, and real conversions checked with ffprobe.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <regex>
#include <vector>

#include "commands/export/export_names.hpp"
#include "commands/export/ffmpeg_command.hpp"
#include "core/process.hpp"
#include "support/export_media.hpp"

namespace nubo {
namespace {

namespace fs = std::filesystem;
using namespace exporting;
using Args = std::vector<std::string>;

// Sets name, bit rate and bit depth; sample rate and target stay empty and normalising is off. A
// format built here should therefore add neither "-ar" nor a filter graph to the FFmpeg arguments.
ReleaseFormatInput format_of(const std::string& name, std::optional<std::int32_t> bitrate = {},
                             std::optional<std::int32_t> bit_depth = {}) {
  // The initialiser is positional: name, bit rate, bit depth, sample rate, normalise, loudness
  // target. Several neighbouring members accept the same kinds of number, so reordering the struct
  // could compile and still change what the tests ask for.
  return ReleaseFormatInput{name, bitrate, bit_depth, {}, false, {}};
}

TEST(CodecArgs, EveryFormatRowGivesItsArgumentsAndExtension) {
  struct Case {
    ReleaseFormatInput format;
    Args arguments;
    const char* extension;
  };
  // Lossless rows ignore the bit rate and lossy rows ignore the depth: "flac" with 320 and 24
  // gives the same list as plain "flac", and "mp3" with 128 and 16 differs from the default in
  // "-b:a" alone. A depth without its own sample format falls back to the default, so "aiff" at 20
  // gives pcm_s24be.
  const Case cases[] = {
      {format_of("flac"), {"-c:a", "flac", "-sample_fmt", "s32", "-compression_level", "8"}, "flac"},
      {format_of("flac", 320, 24), {"-c:a", "flac", "-sample_fmt", "s32", "-compression_level", "8"}, "flac"},
      {format_of("flac", {}, 16), {"-c:a", "flac", "-sample_fmt", "s16", "-compression_level", "8"}, "flac"},
      {format_of("aiff"), {"-c:a", "pcm_s24be", "-write_id3v2", "1"}, "aiff"},
      {format_of("aiff", {}, 16), {"-c:a", "pcm_s16be", "-write_id3v2", "1"}, "aiff"},
      {format_of("aiff", {}, 20), {"-c:a", "pcm_s24be", "-write_id3v2", "1"}, "aiff"},
      {format_of("aiff", {}, 32), {"-c:a", "pcm_s32be", "-write_id3v2", "1"}, "aiff"},
      {format_of("wav"), {"-c:a", "pcm_s24le"}, "wav"},
      {format_of("wav", {}, 16), {"-c:a", "pcm_s16le"}, "wav"},
      {format_of("wav", {}, 32), {"-c:a", "pcm_s32le"}, "wav"},
      {format_of("mp3"), {"-c:a", "libmp3lame", "-b:a", "320k", "-id3v2_version", "3"}, "mp3"},
      {format_of("mp3", 128, 16), {"-c:a", "libmp3lame", "-b:a", "128k", "-id3v2_version", "3"}, "mp3"},
      {format_of("aac"), {"-c:a", "aac", "-b:a", "256k"}, "m4a"},
      {format_of("aac", -5), {"-c:a", "aac", "-b:a", "-5k"}, "m4a"},
      {format_of("ogg"), {"-c:a", "libvorbis", "-b:a", "192k"}, "ogg"},
      {format_of("ogg", 96), {"-c:a", "libvorbis", "-b:a", "96k"}, "ogg"},
      {format_of("opus"), {"-c:a", "copy"}, "bin"},
      {format_of("FLAC"), {"-c:a", "copy"}, "bin"},
      {format_of(" mp3"), {"-c:a", "copy"}, "bin"},
  };
  for (const auto& c : cases) {
    // Names are matched exactly, with no case folding or trimming. "FLAC" and " mp3" end in the
    // same stream copy with extension "bin" as the unknown "opus".
    const FormatSettings settings = codec_args_for_format(c.format);
    EXPECT_EQ(settings.arguments, c.arguments) << c.format.format;
    EXPECT_EQ(settings.extension, c.extension) << c.format.format;
  }
}

// A track with its optional tags filled in, so a missing "-metadata" pair shows up as a difference
// in the full list. Tests that need another value change their own copy.
ExportTrack full_track() {
  ExportTrack track;
  track.id = "t1";
  track.title = "Intro";
  track.track_number = 7;
  track.master_file_path = "/in.wav";
  // Set but empty, which is not the same as unset: the full list expects "artist=" for it, while
  // the bare track, which sets no artist, gets no such entry.
  track.artist = "";
  track.album = "Album";
  track.genre = "Ambient";
  track.year = 2024;
  track.composer = "C. Omposer";
  track.isrc = "USX9P2400001";
  track.copyright = "(c) 2024 Label";
  // The expected argument list has no entry for this flag, so setting it checks that it adds
  // nothing.
  track.explicit_ = true;
  track.disc_number = 2;
  return track;
}

// The loudness filter's output feeds both the file and a meter that prints on standard output.
std::string normalising_graph(const std::string& target) {
  // The four backslashes in the source are two in the argument. FFmpeg unescapes once for the
  // graph and once for the filter's options, which leaves a plain colon in "pipe:1"; with fewer,
  // the colon would be read as an option separator. The "[level]" branch ends in anullsink because
  // a filter output may not be left unconnected.
  return "[0:a]loudnorm=I=" + target +
         ":TP=-1.5:LRA=11:print_format=none,asplit=2[out][level];[level]ebur128=metadata=1:peak=sample,"
         "ametadata=mode=print:file=pipe\\\\:1,anullsink";
}

TEST(FfmpegArguments, FullListInItsOrder) {
  // The source rate differs from the format's 48000 on purpose: the expected "-ar 48000" shows
  // that the chosen rate wins.
  const ConversionInputs inputs{"/in.wav", "/out/07 - Intro.mp3", "/cover.png", 44100};
  const ReleaseFormatInput format{"mp3", 256, 24, 48000, true, -16.5};
  // The cover is the second "-i", hence "1:v" in its map. The ISRC appears twice, as "isrc" and as
  // "TSRC". The 24-bit depth leaves no trace, as MP3 takes only a bit rate.
  const Args expected{"-hide_banner", "-loglevel", "error", "-y", "-i", "/in.wav", "-i", "/cover.png", "-ar", "48000",
                      "-filter_complex", normalising_graph("-16.5"), "-map", "[out]", "-c:a", "libmp3lame", "-b:a",
                      "256k", "-id3v2_version", "3", "-metadata", "title=Intro", "-metadata", "artist=",
                      "-metadata", "album=Album", "-metadata", "genre=Ambient", "-metadata", "date=2024",
                      "-metadata", "composer=C. Omposer", "-metadata", "isrc=USX9P2400001", "-metadata",
                      "TSRC=USX9P2400001", "-metadata", "copyright=(c) 2024 Label", "-metadata", "track=7",
                      "-metadata", "disc=2", "-map", "1:v", "-c:v", "copy", "-metadata:s:v", "title=Album cover",
                      "-metadata:s:v", "comment=Cover (front)", "-disposition:v", "attached_pic",
                      "/out/07 - Intro.mp3"};
  // The last argument is the zero-based position in the release. Position 3 would give "track=4",
  // but the track's own number 7 takes precedence.
  EXPECT_EQ(ffmpeg_arguments(inputs, format, full_track(), 3), expected);

  // Without normalising the audio is mapped from the input; only ID3 containers get the standard ISRC frame.
  const Args flac = ffmpeg_arguments(inputs, {"flac", {}, {}, {}, false, {}}, full_track(), 3);
  // Once any "-map" is given, FFmpeg stops choosing streams by itself. Adding the cover therefore
  // forces the audio to be mapped too, or the output would hold the picture alone.
  const Args cover_map{"-map", "0:a", "-map", "1:v"};
  // std::search needs the four arguments next to each other and in this order, so finding them
  // separately would not be enough.
  EXPECT_NE(std::search(flac.begin(), flac.end(), cover_map.begin(), cover_map.end()), flac.end());
  EXPECT_EQ(std::count(flac.begin(), flac.end(), "TSRC=USX9P2400001"), 0);
  const Args aiff = ffmpeg_arguments(inputs, {"aiff", {}, {}, {}, false, {}}, full_track(), 3);
  EXPECT_EQ(std::count(aiff.begin(), aiff.end(), "TSRC=USX9P2400001"), 1);
}

// Unset fields must produce no "-metadata" pair at all. With no cover and no filter graph there is
// no "-map" either, and FFmpeg picks the audio stream itself.
TEST(FfmpegArguments, BareTrackGetsTitleAndPositionOnly) {
  ExportTrack track;
  track.title = "a=b \"c\"";
  const ConversionInputs inputs{"in.flac", "out.wav", std::nullopt, 44100};
  // A target without normalising is ignored; so is the source rate.
  const ReleaseFormatInput format{"wav", {}, 16, {}, false, -23.0};
  // The title goes in unescaped, since each argument is a separate vector element and FFmpeg
  // splits a tag at its first "=". With no track number set, position 4 becomes "track=5".
  const Args expected{"-hide_banner", "-loglevel", "error", "-y",        "-i",          "in.flac",   "-c:a",    "pcm_s16le", "-metadata",
                      "title=a=b \"c\"", "-metadata", "track=5", "out.wav"};
  EXPECT_EQ(ffmpeg_arguments(inputs, format, track, 4), expected);
}

// loudnorm can deliver its output at 192 kHz, so normalising has to state a rate: the chosen one,
// else the source's. Without normalising, "-ar" appears only when the format asks for a rate.
TEST(FfmpegArguments, LoudnessTargetAndSampleRate) {
  ExportTrack track;
  track.title = "T";
  struct Case {
    const char* description;
    ReleaseFormatInput format;
    std::optional<std::int64_t> source_rate;
    Args expected_prefix;  // what follows the input
  };
  const std::vector<Case> cases = {
      {"default target keeps the source rate", {"ogg", {}, {}, {}, true, {}}, 44100,
       {"-ar", "44100", "-filter_complex", normalising_graph("-14"), "-map", "[out]"}},
      {"whole target has no fraction", {"ogg", {}, {}, {}, true, -23.0}, 22050,
       {"-ar", "22050", "-filter_complex", normalising_graph("-23"), "-map", "[out]"}},
      {"a chosen rate wins over the source", {"ogg", {}, {}, 48000, true, -16.25}, 22050,
       {"-ar", "48000", "-filter_complex", normalising_graph("-16.25"), "-map", "[out]"}},
      {"unknown source rate leaves the rate alone", {"ogg", {}, {}, {}, true, -14.0}, std::nullopt,
       {"-filter_complex", normalising_graph("-14"), "-map", "[out]"}},
      {"a rate without normalising", {"ogg", {}, {}, 96000, false, {}}, 44100, {"-ar", "96000"}},
  };
  for (const auto& c : cases) {
    const Args args = ffmpeg_arguments({"in", "out", std::nullopt, c.source_rate}, c.format, track, 0);
    // After "-hide_banner -loglevel error -y -i in".
    constexpr std::size_t kAfterInput = 6;
    // Cuts out as many arguments as the case expects. The range is not checked, so the builder
    // must return at least that many after the input.
    const Args prefix(args.begin() + kAfterInput, args.begin() + kAfterInput + static_cast<long>(c.expected_prefix.size()));
    EXPECT_EQ(prefix, c.expected_prefix) << c.description;
    // Finding "-c:a" straight after the prefix proves that nothing extra was put in between. The
    // first case has six expected arguments, so it is looked for at index 12; the unknown source
    // rate has four, so at index 10.
    EXPECT_EQ(args[kAfterInput + c.expected_prefix.size()], "-c:a") << c.description;
  }
}

TEST(LoudnessTargetText, ShortestDecimalWithoutExponent) {
  // The text goes straight into the filter graph, hence plain decimals: 1e-7 is written out as
  // "0.0000001", and -14.0 loses its fraction.
  const std::pair<double, const char*> cases[] = {
      {-14.0, "-14"}, {-16.5, "-16.5"}, {-23.0, "-23"}, {0.0, "0"}, {-0.1, "-0.1"}, {1e-7, "0.0000001"}, {-14.123456789, "-14.123456789"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(loudness_target_text(value), text) << text;
}

TEST(SanitizeExportFilename, ReplacesForbiddenCharactersThenTrims) {
  // Characters are replaced one for one, so nine forbidden ones give nine underscores. After
  // trimming, "", "." and ".." become "_", whereas "..." and ".._x" are ordinary names and stay.
  // The literal before "Caf" is split because C, a and f are hex digits and would otherwise extend
  // the \x80 escape.
  const std::pair<const char*, const char*> cases[] = {
      {"  a/b:c?d  ", "a_b_c_d"},
      {"\"*/:<>?\\|", "_________"},
      {"Live Set", "Live Set"},
      {"inner  spaces\tstay", "inner  spaces\tstay"},
      {"trailing dot.", "trailing dot."},
      {"\t\n Name\r\n", "Name"},
      {"\xC2\xA0\xE3\x80\x80" "Caf\xC3\xA9\xE2\x80\xA8", "Caf\xC3\xA9"},  // no-break, ideographic, line separator
      {"\xE2\x80\x8B" "x", "\xE2\x80\x8B" "x"},  // zero-width space is not white space
      {"ctrl\x01", "ctrl\x01"},
      // Nothing may name the folder itself or its parent.
      {"", "_"},
      {"   ", "_"},
      {".", "_"},
      {" .. ", "_"},
      {"...", "..."},
      {"../x", ".._x"},
  };
  for (const auto& [name, cleaned] : cases) EXPECT_EQ(sanitize_export_filename(name), cleaned) << name;
}

// The limit counts bytes of the message and leaves out the "ffmpeg failed: " prefix. An address
// tag goes only if it has the "@ 0x" form, so "[in]" and "[a @ b]" stay. A broken sequence becomes
// a single replacement character: the cut-off pair E2 82 gives one, not two.
TEST(FfmpegFailureText, KeepsTheLast400BytesWithoutSplittingCharacters) {
  std::string ascii(600, 'a');
  ascii += std::string(400, 'b');
  EXPECT_EQ(ffmpeg_failure_text(ascii), "ffmpeg failed: " + std::string(400, 'b'));
  EXPECT_EQ(ffmpeg_failure_text(""), "ffmpeg failed: ");
  EXPECT_EQ(ffmpeg_failure_text("short\n"), "ffmpeg failed: short\n");

  // The 400th byte from the end is the second byte of "é".
  const std::string split = "x\xC3\xA9" + std::string(399, 'c');
  // The text is 402 bytes long, so the tail would start at offset 2, inside the character. The
  // stray half is dropped rather than the cut moved back, leaving 399 bytes.
  EXPECT_EQ(ffmpeg_failure_text(split), "ffmpeg failed: " + std::string(399, 'c'));

  // FFmpeg's "[name @ 0x...] " prefixes go, wherever they stand; the tail is taken of what is left.
  EXPECT_EQ(ffmpeg_failure_text("[wav @ 0x55d0c0ffee00] WAVE files have exactly one stream\n"
                                "[aost#0:1/pcm_s16le @ 0x1f] Error\n[in] brackets [a @ b] stay\n"),
            "ffmpeg failed: WAVE files have exactly one stream\nError\n[in] brackets [a @ b] stay\n");
  EXPECT_EQ(ffmpeg_failure_text("[libvorbis @ 0xabc] " + std::string(400, 'v')), "ffmpeg failed: " + std::string(400, 'v'));

  // Invalid bytes are replaced before the tail is taken.
  EXPECT_EQ(ffmpeg_failure_text("bad \xFF\xC3(\xE2\x82 end"), "ffmpeg failed: bad \xEF\xBF\xBD\xEF\xBF\xBD(\xEF\xBF\xBD end");
}

TEST(LoudnessShortfall, SaysWhatWasReachedAndWhyBeyondOneLu) {
  // The meter prints every reading per frame; the last ones stand for the whole output.
  const std::string printed =
      "frame:0    pts:0       pts_time:0\nlavfi.r128.I=-70.000\nlavfi.r128.sample_peaks_ch0=0.100\n"
      "lavfi.r128.sample_peak=0.100\nframe:1    pts:19200   pts_time:0.1\nlavfi.r128.M=-11.5\n"
      "lavfi.r128.I=-12.214\nlavfi.r128.LRA=0.5\nlavfi.r128.sample_peaks_ch0=0.841\nlavfi.r128.sample_peak=0.841\n";
  // Two frames are printed, and the first one's -70.000 and 0.100 must give way to the second
  // one's -12.214 and 0.841.
  const auto levels = read_output_levels(printed);
  // Has to be an ASSERT, as the next lines dereference the optional.
  ASSERT_TRUE(levels);
  EXPECT_DOUBLE_EQ(levels->integrated_lufs, -12.214);
  EXPECT_DOUBLE_EQ(levels->sample_peak, 0.841);
  EXPECT_FALSE(read_output_levels("lavfi.r128.I=-9.0\n"));  // no peak reading
  EXPECT_FALSE(read_output_levels(""));

  struct Case {
    double target;
    std::optional<OutputLevels> levels;
    std::optional<std::string> text;
  };
  // A gap of up to 1 LU either way passes: -14.9 and -13.0 against -14 give no text. Beyond that
  // the peak decides the reason. The -1.5 dB ceiling is 10^(-1.5/20), about 0.841, so a quiet
  // result peaking there blames the ceiling, while one peaking at 0.2 blames the filter. A result
  // louder than asked, -20 against -23, does not blame the ceiling even at peak 0.9.
  const Case cases[] = {
      {-9.0, OutputLevels{-12.214, 0.841}, "reached -12.2 LUFS, not the -9 asked: the -1.5 dBTP peak ceiling limits it"},
      {-14.0, OutputLevels{-14.9, 0.3}, std::nullopt},
      {-14.0, OutputLevels{-13.0, 0.3}, std::nullopt},
      {-16.5, OutputLevels{-18.0, 0.2}, "reached -18.0 LUFS, not the -16.5 asked: the loudness filter could not hold "
                                         "this track at the target"},
      {-23.0, OutputLevels{-20.0, 0.9}, "reached -20.0 LUFS, not the -23 asked: the loudness filter could not hold "
                                         "this track at the target"},
      {-14.0, OutputLevels{-70.0, 0.0}, "reached -70.0 LUFS, not the -14 asked: the track is silent"},
      {-14.0, std::nullopt, "its loudness could not be measured, so the -14 LUFS asked is not confirmed"},
  };
  for (const auto& c : cases) EXPECT_EQ(loudness_shortfall(c.target, c.levels), c.text) << c.target;
}

// --- real conversions ---

class FfmpegRun : public ::testing::Test {
 protected:
  // The source media is made once for the whole suite, since producing it for every test would be
  // slow. Tests share it and must only read from it.
  static void SetUpTestSuite() { media_ = new testing::ExportMedia(); }
  static void TearDownTestSuite() {
    delete media_;
    // Cleared so that a repeated run of the suite in the same process does not start with a
    // dangling pointer.
    media_ = nullptr;
  }

  fs::path output(const std::string& name) { return out_.path() / name; }

  static testing::ExportMedia* media_;
  // GoogleTest builds a new fixture object for each test, so this directory belongs to one test
  // and output names need to be unique only within it.
  testing::TempDir out_;
};

testing::ExportMedia* FfmpegRun::media_ = nullptr;

TEST_F(FfmpegRun, EveryFormatCarriesItsCodecTagsAndCover) {
  ExportTrack track = full_track();
  // Replaces the empty artist, which could not show that the tag arrived. The ampersand and spaces
  // would be mangled if the arguments went through a shell.
  track.artist = "Ann & Bo";
  struct Case {
    ReleaseFormatInput format;
    const char* codec;
    const char* sample_rate;
    bool has_cover;
    bool has_tags;
  };
  // Rows without a sample rate expect 44100, the rate of the source tone; the others expect the
  // rate they ask for.
  const Case cases[] = {
      {{"flac", {}, 16, 48000, false, {}}, "flac", "48000", true, true},
      {{"mp3", 128, {}, {}, false, {}}, "mp3", "44100", true, true},
      {{"aac", {}, {}, {}, false, {}}, "aac", "44100", true, true},
      {{"aiff", {}, 16, 22050, false, {}}, "pcm_s16be", "22050", true, true},
      // WAV and Ogg cannot carry the picture: the cover is left out, the file is made.
      {{"wav", {}, {}, {}, false, {}}, "pcm_s24le", "44100", false, false},
      {{"ogg", {}, {}, {}, false, {}}, "vorbis", "44100", false, true},
  };
  for (const auto& c : cases) {
    // FFmpeg chooses the container from the file extension, so the name is built with the same
    // function that picks the codec. For "aac" this gives "out.m4a".
    const std::string out = output("out." + codec_args_for_format(c.format).extension).string();
    const RunOutcome outcome =
        run_ffmpeg("ffmpeg", media_->tone.string(), out, c.format, track, 0, media_->cover.string());
    // The message dereferences the failure, which is fine because the streamed part is evaluated
    // only when the assertion fails, that is, when a failure is present.
    ASSERT_FALSE(outcome.failure) << c.format.format << ": " << *outcome.failure;
    // Also holds for the WAV and Ogg rows: leaving out a cover they cannot carry is not reported
    // as a shortfall.
    EXPECT_EQ(outcome.shortfalls, std::vector<std::string>{}) << c.format.format;
    const testing::Probe probe(out);
    EXPECT_EQ(probe.audio_codec(), c.codec) << c.format.format;
    EXPECT_EQ(probe.sample_rate(), c.sample_rate) << c.format.format;
    EXPECT_EQ(probe.has_attached_picture(), c.has_cover) << c.format.format;
    // Stands outside the has_tags block because the title is expected in every format, WAV
    // included.
    EXPECT_EQ(probe.tag("title"), "Intro") << c.format.format;
    if (c.has_tags) {
      EXPECT_EQ(probe.tag("artist"), "Ann & Bo") << c.format.format;
      EXPECT_EQ(probe.tag("album"), "Album") << c.format.format;
      // Compares the first character only, so a reading that also gives a total, such as "7/12",
      // would pass as well.
      EXPECT_EQ(probe.tag("track").substr(0, 1), "7") << c.format.format;
      EXPECT_EQ(probe.tag("disc").substr(0, 1), "2") << c.format.format;
    }
    if (c.format.format == "aiff") {
      // Every tag the export writes comes back from the ID3 chunk.
      EXPECT_EQ(probe.tag("genre"), "Ambient");
      EXPECT_EQ(probe.tag("date"), "2024");
      EXPECT_EQ(probe.tag("composer"), "C. Omposer");
      EXPECT_EQ(probe.tag("isrc"), "USX9P2400001");
      EXPECT_EQ(probe.tag("copyright"), "(c) 2024 Label");
    }
  }
}

TEST_F(FfmpegRun, Mp3GetsExactlyTheChosenConstantBitRate) {
  for (const int kbps : {128, 320}) {
    const std::string out = output("rate" + std::to_string(kbps) + ".mp3").string();
    ASSERT_FALSE(run_ffmpeg("ffmpeg", media_->tone.string(), out, format_of("mp3", kbps), full_track(), 0, {}).failure);
    // The output options strip section wrappers and key names, leaving the bare number and a
    // newline. ffprobe reports bits per second, so 128 has to come back as "128000".
    const ProcessResult probe = run_process(
        "ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries", "stream=bit_rate", "-of",
                    "default=noprint_wrappers=1:nokey=1", out});
    ASSERT_TRUE(probe.succeeded()) << probe.standard_error;
    EXPECT_EQ(probe.standard_output, std::to_string(kbps * 1000) + "\n");
  }
}

// FFmpeg refuses to run when an input cannot be opened, so a path to a picture that is gone must
// not cost the track its conversion.
TEST_F(FfmpegRun, MissingCoverIsLeftOut) {
  const std::string out = output("no-cover.flac").string();
  ASSERT_FALSE(run_ffmpeg("ffmpeg", media_->tone.string(), out, format_of("flac"), full_track(), 0,
                          (out_.path() / "gone.png").string())
                   .failure);
  EXPECT_FALSE(testing::Probe(out).has_attached_picture());
}

TEST_F(FfmpegRun, NormalisedOutputReachesTheTargetAtTheSourceRate) {
  struct Case {
    ReleaseFormatInput format;
    double target;
  };
  // The target is repeated beside the format because the Ogg row leaves its own empty and relies
  // on the default of -14.
  const Case cases[] = {
      {{"flac", {}, {}, {}, true, -16.0}, -16.0},
      {{"ogg", {}, {}, {}, true, {}}, -14.0},  // failed outright when resampled to 192 kHz
      {{"wav", {}, 16, 48000, true, -20.0}, -20.0},
  };
  for (const auto& c : cases) {
    const std::string out = output("loud." + codec_args_for_format(c.format).extension).string();
    const RunOutcome outcome = run_ffmpeg("ffmpeg", media_->tone.string(), out, c.format, full_track(), 0, std::nullopt);
    ASSERT_FALSE(outcome.failure) << c.format.format << ": " << *outcome.failure;
    // An empty list means the run's own meter found the result within 1 LU of the target.
    EXPECT_EQ(outcome.shortfalls, std::vector<std::string>{}) << c.format.format;
    const testing::Probe probe(out);
    EXPECT_EQ(probe.sample_rate(), c.format.sample_rate ? std::to_string(*c.format.sample_rate) : "44100")
        << c.format.format;
    // Measures the finished file again, with a tighter tolerance than the shortfall check. For the
    // -20 target the lowest passing value is -20.5, the figure the source is required to stay
    // below, so an unprocessed copy would fail.
    EXPECT_NEAR(testing::integrated_loudness(out), c.target, 0.5) << c.format.format;
  }
  // The source itself is well away from every target.
  EXPECT_LT(testing::integrated_loudness(media_->tone), -20.5);

  // Silence cannot be raised to any target; the file is still written.
  const fs::path silent = output("silent.wav");
  testing::make_media({"-v", "error", "-y", "-f", "lavfi", "-i", "anullsrc=r=44100:cl=stereo", "-t", "1", silent.string()});
  const std::string out = output("silent.flac").string();
  const RunOutcome outcome =
      run_ffmpeg("ffmpeg", silent.string(), out, {"flac", {}, {}, {}, true, {}}, full_track(), 0, std::nullopt);
  ASSERT_FALSE(outcome.failure) << *outcome.failure;
  // A missed target is a shortfall and not a failure: the run succeeds and says what was reached.
  // -70 LUFS is the lowest value the meter reports, which is how silence is recognised.
  EXPECT_EQ(outcome.shortfalls, std::vector<std::string>{"reached -70.0 LUFS, not the -14 asked: the track is silent"});
  EXPECT_EQ(testing::Probe(out).audio_codec(), "flac");
}

TEST_F(FfmpegRun, FailuresNameTheCause) {
  const std::string out = output("x.flac").string();
  // The message must say "ffmpeg" and not the path that was tried, although the program is given
  // here as a full path.
  EXPECT_EQ(run_ffmpeg((out_.path() / "no-ffmpeg").string(), media_->tone.string(), out, format_of("flac"),
                       full_track(), 0, std::nullopt)
                .failure,
            "Failed to launch ffmpeg: No such file or directory (os error 2)");

  // The failure is copied out of the returned temporary, so it stays valid after this statement.
  const auto failure = run_ffmpeg("ffmpeg", (out_.path() / "missing.wav").string(), out, format_of("flac"),
                                  full_track(), 0, std::nullopt)
                           .failure;
  ASSERT_TRUE(failure);
  // rfind with position 0 can match only at the start, which makes it a prefix test. The rest of
  // FFmpeg's wording is left open, apart from the cause.
  EXPECT_EQ(failure->rfind("ffmpeg failed: ", 0), 0u) << *failure;
  EXPECT_NE(failure->find("No such file or directory"), std::string::npos) << *failure;
  // The prefix is 15 bytes long, so the whole text may have at most 415.
  EXPECT_LE(failure->size(), std::string("ffmpeg failed: ").size() + 400);
  // The cause, not the banner: no version or library lines around it.
  EXPECT_EQ(failure->find("libav"), std::string::npos) << *failure;
  EXPECT_EQ(failure->find("configuration:"), std::string::npos) << *failure;

  // An unknown format copies into ".bin", which FFmpeg cannot name a container for.
  const auto copy = run_ffmpeg("ffmpeg", media_->tone.string(), output("x.bin").string(), format_of("opus"),
                               full_track(), 0, std::nullopt)
                        .failure;
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->rfind("ffmpeg failed: ", 0), 0u);
}

TEST_F(FfmpegRun, ProbeReadsTheSourceRate) {
  // WAV headers are read directly, odd-sized chunks before "fmt " skipped; other files go to ffprobe.
  const fs::path junk_first = output("junk-first.wav"), flac = output("low.flac"), bare = output("bare.wav");
  // The explicit length is needed because the chunk contains zero bytes; without it the string
  // would end at the first one.
  const std::string fmt_96k("fmt \x10\0\0\0\x01\0\x02\0\x00\x77\x01\0\0\0\0\0\x04\0\x10\0", 24);
  // The JUNK chunk declares 3 bytes, but RIFF pads chunks to an even length, so the reader must
  // step over 4 to land on "fmt ". The stream is a temporary that closes at the end of the
  // statement, so the file is complete before it is probed.
  std::ofstream(junk_first, std::ios::binary) << std::string("RIFF\0\0\0\0WAVEJUNK\x03\0\0\0abc\0", 24) << fmt_96k;
  // Resampled to 32000 so that the expected rate can come only from this file and not from the
  // 44100 Hz tone it was made from.
  testing::make_media({"-v", "error", "-y", "-i", media_->tone.string(), "-ar", "32000", flac.string()});
  std::ofstream(bare) << "RIFF\x04\0\0\0WAVE";
  struct Case {
    fs::path path;
    std::optional<std::int64_t> rate;
  };
  const Case cases[] = {{media_->tone, 44100}, {junk_first, 96000}, {flac, 32000}, {bare, std::nullopt},
                        {output("missing.wav"), std::nullopt}};
  // A rate that cannot be read comes back empty instead of as an error. In the argument list, an
  // empty source rate with no chosen rate means that "-ar" is left out.
  for (const auto& c : cases) EXPECT_EQ(probe_sample_rate("ffmpeg", c.path.string()), c.rate) << c.path;
}

}  // namespace
}  // namespace nubo
