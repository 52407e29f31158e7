#pragma once
// The library fixture with what the track and metadata tests add: project rows
// written with plain SQL, counts, and real audio made by ffmpeg.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/library_fixture.hpp"

namespace nubo::testing {

class TrackLibraryTest : public LibraryTest {
 protected:
  // A project row (plain SQL) whose folder lies in the library; returns its id.
  std::string add_project(const std::string& name);
  std::filesystem::path project_folder(const std::string& project_id);
  // Column 0 of the first row as an integer.
  std::int64_t sql_count(const std::string& query);
};

// A second of 440 Hz tone made by the real ffmpeg: WAV, 2 channels, 44100 Hz
// (or whatever `extra` arguments ask for, placed before the output path).
void make_tone(const std::filesystem::path& path, const std::vector<std::string>& extra = {"-ac", "2", "-ar", "44100"});

}  // namespace nubo::testing
