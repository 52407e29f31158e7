#pragma once
// One FFmpeg run: one track of a release into one output format.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/export/export_records.hpp"

namespace nubo::exporting {

// The codec arguments of a format and the extension (without the dot) of its files.
struct FormatSettings {
  std::vector<std::string> arguments;
  std::string extension;
};

// Codec arguments and extension by exact format name; unknown names copy into "bin".
FormatSettings codec_args_for_format(const ReleaseFormatInput& format);

// "-metadata" and "key=value".
std::vector<std::string> metadata_arg(std::string_view key, std::string_view value);

// The loudness target as the shortest decimal text that reads back the same,
// without exponent or a fraction when whole: -14, -16.5.
std::string loudness_target_text(double target);

// Whether the cover can travel in this format's container (WAV and Ogg
// cannot carry a picture stream; FFmpeg refuses the whole file).
bool format_takes_cover(const FormatSettings& settings);

// What a run needs beyond the records, found on disk before it starts.
struct ConversionInputs {
  std::string input_path;
  std::string output_path;
  // The cover, only when it exists and the format can carry it.
  std::optional<std::string> cover_path;
  // The source's rate, used when normalising without a chosen rate: the
  // loudness filter would otherwise resample to 192 kHz.
  std::optional<std::int64_t> source_sample_rate;
};

// The full argument list of one run, in FFmpeg's order.
std::vector<std::string> ffmpeg_arguments(const ConversionInputs& inputs, const ReleaseFormatInput& format,
                                          const ExportTrack& track, std::size_t position);

// "ffmpeg failed: " and the last 400 bytes of the error output, decoded lossily
// and never cut inside a character, without the "[name @ 0x...] " prefixes
// that name FFmpeg's internal objects.
std::string ffmpeg_failure_text(std::string_view standard_error);

// What the meter on a normalised run's output read at its end.
struct OutputLevels {
  double integrated_lufs = 0;
  double sample_peak = 0;  // linear, 1.0 is full scale
};

// The last integrated loudness and sample peak in the meter's printed
// metadata (FFmpeg's standard output of a normalised run); nothing when the
// meter printed none.
std::optional<OutputLevels> read_output_levels(std::string_view printed);

// Why a normalised output missed its target by more than 1 LU, as
// "reached {} LUFS, not the {} asked: {cause}"; nothing when it is within.
std::optional<std::string> loudness_shortfall(double target, const std::optional<OutputLevels>& levels);

// The bits per sample in a FLAC file's stream header; nothing when the file
// does not start with one.
std::optional<int> flac_bits_per_sample(const std::string& path);

// The ID3 frames of a track's tags, in the order of the metadata arguments.
std::vector<std::pair<std::string, std::string>> id3_frames(const ExportTrack& track, std::size_t position);

// The end of one run. A failure leaves nothing to keep; shortfalls describe a
// file that was written and kept but differs from what was asked.
struct RunOutcome {
  std::optional<std::string> failure;
  std::vector<std::string> shortfalls;
};

// The sample rate of the first audio stream of `input`: from the header of a
// WAV file, else read with ffprobe (the one beside `ffmpeg_path` when there is
// one, else from PATH); nothing when it cannot be read.
std::optional<std::int64_t> probe_sample_rate(const std::string& ffmpeg_path, const std::string& input);

// Runs FFmpeg to completion, then checks what it wrote: a normalised output's
// loudness, a 32-bit FLAC's depth, and adds a WAV file's ID3 chunk. The
// failure text is "Failed to launch ffmpeg: ..." or "ffmpeg failed: ...".
RunOutcome run_ffmpeg(const std::string& ffmpeg_path, const std::string& input_path,
                                      const std::string& output_path, const ReleaseFormatInput& format,
                                      const ExportTrack& track, std::size_t position,
                                      const std::optional<std::string>& cover_path);

}  // namespace nubo::exporting
