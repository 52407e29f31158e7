#pragma once
// Tags for WAV files beyond what FFmpeg's INFO chunk holds: an ID3 chunk, the
// form that tag readers take for composer, disc number and ISRC, with its
// text in a marked character set.

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nubo::exporting {

// Four-letter frame id and its text.
using Id3Frame = std::pair<std::string, std::string>;

// An ID3 version 2.4 tag of UTF-8 text frames, in the given order.
std::string id3_tag(const std::vector<Id3Frame>& frames);

// Appends the chunk `id` (four characters) holding `body` to a RIFF WAVE
// file and updates the RIFF size. On a failure the file is left as it was
// and CommandError says why.
void append_riff_chunk(const std::filesystem::path& wav, std::string_view id, std::string_view body);

}  // namespace nubo::exporting
