#pragma once
// Installing FFmpeg: download the build archive, check its digest, take the
// program out of it, run it once, then put it in place and record its path.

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

// Sends "ffmpeg_install_progress" {"percent", "stage"}; a failure to send is ignored.
void emit_install_progress(AppHandle& app, const std::string& stage, unsigned percent);

// The content of the first entry, in directory order, named `entry_name` or
// ending in "/" + `entry_name`. CommandError "Failed to open zip: {}", "Zip
// read error: {}", "Failed to read from zip: {}" or "Could not find {} in
// downloaded archive".
std::string read_program_from_zip(std::string_view archive, std::string_view entry_name);

// True when `program -version` starts and exits with code 0.
bool ffmpeg_runs(const std::filesystem::path& program);

// Downloads, checks, extracts, verifies and installs FFmpeg, sending the four
// progress stages; stores the path in config.json when that file reads.
// A program that fails verification never replaces the installed one.
InstallFfmpegResult install_ffmpeg(AppHandle& app, const FfmpegDownload& download);

}  // namespace nubo::settings
