/*
 * Makes an ffmpeg already on PATH the one the application uses, instead of downloading one. It
 * finds the program, runs it as a test, records its path and reports progress at 0, 50 and 100
 * percent.
 */
#include "commands/settings/ffmpeg_install.hpp"
#include "core/errors.hpp"
#include "core/program_search.hpp"
#include "core/utf8.hpp"

namespace nubo::settings {

namespace {

constexpr const char* kNotOnPath =
    "No ffmpeg was found on PATH. Install the ffmpeg package with your system's package manager "
    "(for example: sudo apt install ffmpeg), then try again.";

}  // namespace

InstallFfmpegResult adopt_system_ffmpeg(AppHandle& app) {
  const auto found = find_program_on_path(kFfmpegProgramName);
  if (!found) throw CommandError(kNotOnPath);
  const std::string path = path_text(*found);
  // Nothing is downloaded or unpacked here, so the stages say what does happen.
  emit_install_progress(app, adopt_stage_found(path), 0);
  emit_install_progress(app, kStageCheckingAdopted, 50);
  // Tested before it is recorded, so a program that fails here does not replace the path in use.
  if (!ffmpeg_runs(*found)) {
    throw CommandError("The ffmpeg found at " + path + " failed verification: it did not run \"ffmpeg -version\"");
  }
  record_installed_ffmpeg(path);
  emit_install_progress(app, kStageDone, 100);
  return InstallFfmpegResult{path};
}

}  // namespace nubo::settings
