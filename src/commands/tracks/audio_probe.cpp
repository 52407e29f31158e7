#include "commands/tracks/audio_probe.hpp"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "core/errors.hpp"
#include "core/process.hpp"

namespace nubo::tracks {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Optional sign, then digits with an optional fraction (a digit on at least
// one side of the dot), then an optional exponent. Parsed without the locale,
// which the window toolkit may have set to one with a decimal comma.
std::optional<double> parse_decimal_real(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::size_t number_start = i;
  std::size_t digits = 0;
  while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t exponent_start = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    if (i == exponent_start) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  double value = 0;
  const auto [end, error] =
      std::from_chars(text.data() + number_start, text.data() + text.size(), value, std::chars_format::general);
  if (end != text.data() + text.size()) return std::nullopt;
  if (error == std::errc::result_out_of_range) {
    // Beyond the range of a double: infinity, or zero for a tiny negative power.
    const std::size_t exponent = text.find_first_of("eE");
    const bool tiny = exponent != std::string_view::npos && text[exponent + 1] == '-';
    value = tiny ? 0.0 : HUGE_VAL;
  } else if (error != std::errc()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

// An optional sign and decimal digits, within the signed 32-bit range.
std::optional<std::int32_t> parse_int32(std::string_view text) {
  const bool plus = !text.empty() && text.front() == '+';
  if (plus) text.remove_prefix(1);
  if (text.empty() || (plus && !is_digit(text.front()))) return std::nullopt;
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

const nlohmann::json* member(const nlohmann::json& object, const char* name) {
  const auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

std::optional<std::string_view> string_member(const nlohmann::json& object, const char* name) {
  const nlohmann::json* value = member(object, name);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return std::string_view(value->get_ref<const std::string&>());
}

std::optional<std::int32_t> channels_member(const nlohmann::json& object) {
  const nlohmann::json* value = member(object, "channels");
  if (value == nullptr) return std::nullopt;
  std::int64_t wide = 0;
  if (value->is_number_integer()) {
    wide = value->get<std::int64_t>();
  } else if (value->is_number_unsigned() && value->get<std::uint64_t>() <= INT64_MAX) {
    wide = static_cast<std::int64_t>(value->get<std::uint64_t>());
  } else {
    return std::nullopt;
  }
  // Stored in a 32-bit column value: its low 32 bits.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(wide)));
}

std::optional<std::int32_t> positive(std::optional<std::int32_t> value) {
  return value && *value > 0 ? value : std::nullopt;
}

std::optional<std::int32_t> positive_integer_member(const nlohmann::json& object, const char* name) {
  const nlohmann::json* value = member(object, name);
  if (value == nullptr || !value->is_number_integer()) return std::nullopt;
  const std::int64_t number = value->get<std::int64_t>();
  return number > 0 && number <= INT32_MAX ? std::optional<std::int32_t>(static_cast<std::int32_t>(number))
                                           : std::nullopt;
}

// The depth an integer sample format stores; float formats, which lossy
// decoders produce, say nothing about the master's depth.
std::optional<std::int32_t> sample_format_depth(std::string_view format) {
  if (format.ends_with('p')) format.remove_suffix(1);
  if (format == "u8") return 8;
  if (format == "s16") return 16;
  if (format == "s32") return 32;
  if (format == "s64") return 64;
  return std::nullopt;
}

// ffprobe gives `bits_per_raw_sample` for most lossless codecs but not for
// plain PCM, which has `bits_per_sample` instead.
std::optional<std::int32_t> bit_depth_of(const nlohmann::json& stream) {
  if (const auto text = string_member(stream, "bits_per_raw_sample")) {
    if (const auto raw = positive(parse_int32(*text))) return raw;
  }
  if (const auto bits = positive_integer_member(stream, "bits_per_sample")) return bits;
  const auto codec = string_member(stream, "codec_name");
  const auto format = string_member(stream, "sample_fmt");
  if (codec && codec->starts_with("pcm_") && format) return sample_format_depth(*format);
  return std::nullopt;
}

}  // namespace

AudioProbe parse_ffprobe_output(std::string_view output) {
  const auto document = nlohmann::json::parse(output, nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded() || !document.is_object()) return {};
  const nlohmann::json* streams = member(document, "streams");
  if (streams == nullptr || !streams->is_array() || streams->empty()) return {};
  const nlohmann::json& stream = streams->front();
  if (!stream.is_object()) return {};

  AudioProbe probe;
  if (const auto text = string_member(stream, "duration")) probe.duration_seconds = parse_decimal_real(*text);
  if (const auto text = string_member(stream, "sample_rate")) probe.sample_rate = parse_int32(*text);
  probe.bit_depth = bit_depth_of(stream);
  probe.channels = channels_member(stream);
  return probe;
}

AudioProbe probe_audio_file(const std::string& path) {
  try {
    const ProcessResult result = run_process(
        "ffprobe", {"-v", "quiet", "-print_format", "json", "-show_streams", "-select_streams", "a:0", path},
        kProbeTimeLimit);
    if (!result.succeeded()) return {};
    return parse_ffprobe_output(result.standard_output);
  } catch (const CommandError&) {
    // ffprobe missing or not startable: the import goes on without the facts.
    return {};
  }
}

}  // namespace nubo::tracks
