#pragma once
// Installing FFmpeg: download the build archive, check its digest, take the
// program out of it, run it once, then put it in place and record its path.
// A build without a download address adopts the system's FFmpeg instead.

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "contract/app_handle.hpp"
#include "core/json_read.hpp"

namespace nubo::settings {

// The program's name, in the archive and in the installation folder.
inline constexpr const char* kFfmpegProgramName = "ffmpeg";

// Where the archive comes from and how it is checked; the command takes the
// build settings, tests a local server.
struct FfmpegDownload {
  std::string url;
  std::string sha256;   // hex digest of the archive
  std::string ca_file;  // trusted certificates (PEM); empty: the system's store
  std::chrono::milliseconds response_timeout{30000};
  std::chrono::milliseconds body_timeout{30000};
};

// The address and digest this program was built with, the system's
// certificates and 30-second limits.
FfmpegDownload build_ffmpeg_download();

// The reply of install_ffmpeg.
struct InstallFfmpegResult {
  std::string path;
};

Json to_json(const InstallFfmpegResult& result);

// app_data_dir()/"ffmpeg", created with its parents. CommandError "Cannot get
// app data dir: {}" or "Cannot create ffmpeg dir: {}".
std::filesystem::path ffmpeg_install_dir();

// The four stages every installation reports, in order.
inline constexpr const char* kStageDownloading = "Downloading ffmpeg\u2026";
inline constexpr const char* kStageExtracting = "Extracting\u2026";
inline constexpr const char* kStageVerifying = "Verifying\u2026";
inline constexpr const char* kStageDone = "Done";

// The stages of adopting the system's ffmpeg instead: found, checked, "Done".
inline std::string adopt_stage_found(const std::string& path) { return "Using the system's ffmpeg: " + path; }
inline constexpr const char* kStageCheckingAdopted = "Checking that it runs\u2026";

// Sends "ffmpeg_install_progress" {"percent", "stage"}; a failure to send is ignored.
void emit_install_progress(AppHandle& app, const std::string& stage, unsigned percent);

// Stores `path` as the configuration's ffmpeg_path, making config.json from
// the defaults when there is none yet. Fails when the configuration file has
// no place; a file that does not read is left alone.
void record_installed_ffmpeg(const std::string& path);

// The content of the first entry, in directory order, named `entry_name` or
// ending in "/" + `entry_name`. CommandError "Failed to open zip: {}", "Zip
// read error: {}", "Failed to read from zip: {}" or "Could not find {} in
// downloaded archive".
std::string read_program_from_zip(std::string_view archive, std::string_view entry_name);

// True when `program -version` starts and exits with code 0.
bool ffmpeg_runs(const std::filesystem::path& program);

// Downloads, checks, extracts, verifies and installs FFmpeg, sending the four
// progress stages; stores the path in config.json unless that file does not read.
// A program that fails verification never replaces the installed one.
// Without a download address it adopts the system's FFmpeg instead.
InstallFfmpegResult install_ffmpeg(AppHandle& app, const FfmpegDownload& download);

// On Linux FFmpeg comes from the system's package manager: finds `ffmpeg` on
// PATH, verifies it with -version and records its absolute path, sending the
// same four stages as a download. CommandError when none is on PATH (pointing
// to the package manager) or when the one found fails verification.
InstallFfmpegResult adopt_system_ffmpeg(AppHandle& app);

}  // namespace nubo::settings
