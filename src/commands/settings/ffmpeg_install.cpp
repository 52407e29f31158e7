/*
 * Downloads an FFmpeg archive, takes the program out of it and installs it in the application data
 * folder. install_ffmpeg drives the steps in a fixed order: settings check, download, digest
 * check, extraction to a staging file, test run, rename into place, and storing the path in the
 * configuration. Each step turns its failure into a CommandError with its own wording, which ends
 * the installation before the next step. Progress events and the stored path are exceptions: when
 * those fail, the installation carries on.
 */
#include "commands/settings/ffmpeg_install.hpp"

#include <memory>
#include <optional>
#include <system_error>

#include "commands/settings/config_file.hpp"
#include "core/errors.hpp"
#include "core/http_get.hpp"
#include "core/os_error.hpp"
#include "core/paths.hpp"
#include "core/process.hpp"
#include "core/replace_file.hpp"
#include "core/sha256.hpp"
#include "core/utf8.hpp"
#include "core/zip_reader.hpp"

namespace nubo::settings {

namespace fs = std::filesystem;

namespace {

constexpr const char* kEventName = "ffmpeg_install_progress";
constexpr const char* kStageDownloading = "Downloading ffmpeg\u2026";
constexpr const char* kStageExtracting = "Extracting\u2026";
constexpr const char* kStageVerifying = "Verifying\u2026";
constexpr const char* kStageDone = "Done";
constexpr const char* kVerificationFailed = "Downloaded ffmpeg binary failed verification";
constexpr const char* kNoDownloadAddress =
    "This build of Nubo cannot download FFmpeg (no download address was set when it was built). "
    "Install ffmpeg with your system's package manager and set its path in Settings.";
constexpr const char* kNoDownloadDigest =
    "This build of Nubo cannot download FFmpeg safely (no SHA-256 digest was set for its download). "
    "Install ffmpeg with your system's package manager and set its path in Settings.";

// Unchecked downloaded code never runs: no digest, no download.
void require_download_settings(const FfmpegDownload& download) {
  // The address is checked first, so a build with neither setting reports the missing address.
  if (download.url.empty()) throw CommandError(kNoDownloadAddress);
  if (download.sha256.empty()) throw CommandError(kNoDownloadDigest);
}

std::string download_archive(const FfmpegDownload& download) {
  HttpGetRequest request;
  request.url = download.url;
  request.ca_file = download.ca_file;
  request.response_timeout = download.response_timeout;
  request.body_timeout = download.body_timeout;
  try {
    return http_get(request);
  } catch (const HttpGetError& error) {
    // A status or body failure gets its own message; a request failure leaves the switch for the
    // general one below, so every HttpGetError ends in a CommandError.
    switch (error.stage()) {
      case HttpGetError::Stage::status: throw CommandError(std::string("Download failed: HTTP ") + error.what());
      case HttpGetError::Stage::body: throw CommandError(std::string("Failed to read download: ") + error.what());
      case HttpGetError::Stage::request: break;
    }
    throw CommandError(std::string("Download failed: ") + error.what());
  }
}

// Runs on the whole archive in memory and must come before anything is unpacked from it. The
// message shows both digests so that a mismatch can be compared by hand.
void check_digest(std::string_view archive, const std::string& expected) {
  const std::string actual = sha256_hex(archive);
  if (!same_digest(expected, actual)) {
    throw CommandError("Downloaded archive does not match its expected SHA-256 digest (expected " + expected +
                       ", got " + actual + ")");
  }
}

bool matches_entry_name(std::string_view name, std::string_view wanted) {
  if (name == wanted) return true;
  // Accepts the wanted name as the last part of a longer path. For "ffmpeg", "bin/ffmpeg" matches
  // because the character at 10 - 6 - 1 = 3 is a slash; "myffmpeg" has a y at index 1 and does
  // not. The size test comes first, as the unsigned subtraction would wrap on a shorter name.
  return name.size() > wanted.size() && name.substr(name.size() - wanted.size()) == wanted &&
         name[name.size() - wanted.size() - 1] == '/';
}

// Written beside the installed program, so the rename that replaces it is
// atomic, and closed, so that it can run before it is put in place.
std::unique_ptr<PendingFile> stage_program(const fs::path& destination, std::string_view content) {
  try {
    auto staged = std::make_unique<PendingFile>(destination);
    staged->write(content);
    // The test run starts this very file, so it needs its execute permission before the rename.
    staged->set_mode(0755);
    staged->finish();
    return staged;
  } catch (const CommandError& error) {
    throw CommandError(std::string("Failed to write ffmpeg binary: ") + error.what());
  }
}

// Read-modify-write under the configuration lock; a configuration that does
// not read is left alone, and a failed write is ignored.
void store_ffmpeg_path(const std::string& path) {
  try {
    update_config_file([&](AppConfig& config) { config.ffmpeg_path = path; });
  } catch (const CommandError&) {
  }
}

}  // namespace

// The address and digest are fixed at compile time; the certificate file and the timeouts keep the
// defaults of FfmpegDownload. Empty values are allowed here and refused later by
// require_download_settings.
FfmpegDownload build_ffmpeg_download() {
  FfmpegDownload download;
  download.url = NUBO_FFMPEG_DOWNLOAD_URL;
  download.sha256 = NUBO_FFMPEG_DOWNLOAD_SHA256;
  return download;
}

Json to_json(const InstallFfmpegResult& result) { return Json{{"path", result.path}}; }

fs::path ffmpeg_install_dir() {
  fs::path dir;
  try {
    dir = app_data_dir() / "ffmpeg";
  } catch (const CommandError& error) {
    throw CommandError(std::string("Cannot get app data dir: ") + error.what());
  }
  std::error_code error;
  fs::create_directories(dir, error);
  if (error) throw CommandError("Cannot create ffmpeg dir: " + os_error_text(error));
  return dir;
}

void emit_install_progress(AppHandle& app, const std::string& stage, unsigned percent) {
  try {
    // Progress is only informative, so an exception from the event channel is dropped and does not
    // end an installation.
    app.emit(kEventName, Json{{"percent", percent}, {"stage", stage}});
  } catch (const std::exception&) {
  }
}

std::string read_program_from_zip(std::string_view archive, std::string_view entry_name) {
  // The optional lets the archive be opened inside its own try block, with its own message, and
  // still be used after it.
  std::optional<ZipArchive> zip;
  try {
    zip.emplace(archive);
  } catch (const ZipError& error) {
    throw CommandError(std::string("Failed to open zip: ") + error.what());
  }
  // The first matching entry in archive order wins. An entry that cannot be read ahead of it ends
  // the search with an error and is not skipped.
  for (std::size_t index = 0; index < zip->size(); ++index) {
    const ZipEntry* entry = nullptr;
    try {
      entry = &zip->entry(index);
    } catch (const ZipError& error) {
      throw CommandError(std::string("Zip read error: ") + error.what());
    }
    if (!matches_entry_name(entry->name, entry_name)) continue;
    try {
      return zip->read(*entry);
    } catch (const ZipError& error) {
      throw CommandError(std::string("Failed to read from zip: ") + error.what());
    }
  }
  throw CommandError("Could not find " + std::string(entry_name) + " in downloaded archive");
}

// Gives a plain yes or no: a CommandError from the run counts the same as an unsuccessful exit.
// The time limit is there for a program that does not return.
bool ffmpeg_runs(const fs::path& program) {
  try {
    return run_process(program, {"-version"}, kVersionTimeLimit).succeeded();
  } catch (const CommandError&) {
    return false;
  }
}

InstallFfmpegResult install_ffmpeg(AppHandle& app, const FfmpegDownload& download) {
  // Comes first so that a build without download settings creates no folder and reports no
  // progress.
  require_download_settings(download);
  const fs::path dir = ffmpeg_install_dir();
  emit_install_progress(app, kStageDownloading, 0);

  const std::string archive = download_archive(download);
  check_digest(archive, download.sha256);
  emit_install_progress(app, kStageExtracting, 60);

  // The same constant names the entry to look for and the installed file, so the folders inside
  // the archive do not carry over.
  const fs::path destination = dir / kFfmpegProgramName;
  const std::string program = read_program_from_zip(archive, kFfmpegProgramName);
  const std::unique_ptr<PendingFile> staged = stage_program(destination, program);
  emit_install_progress(app, kStageVerifying, 90);

  // The new program runs from its staging name; only a program that passes
  // replaces the installed one, and a failure removes it again.
  if (!ffmpeg_runs(staged->temporary_path())) throw CommandError(kVerificationFailed);
  try {
    staged->commit();
  } catch (const CommandError& error) {
    throw CommandError(std::string("Failed to write ffmpeg binary: ") + error.what());
  }

  // Taken from the destination, since the staging name no longer exists after the commit.
  const std::string path = path_text(destination);
  config_file_path();  // its failure fails the command, although the program is installed
  // A failure to store the path is swallowed inside, so the caller still gets the installed path
  // and the final progress event.
  store_ffmpeg_path(path);
  emit_install_progress(app, kStageDone, 100);
  return InstallFfmpegResult{path};
}

}  // namespace nubo::settings
