#pragma once
// Shared fixtures: temporary folders, an environment that points the user's
// folders at them, an application handle that records events, and the file
// helpers and stand-in programs the tests share.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "contract/app_handle.hpp"
#include "core/clock.hpp"

namespace nubo::testing {

// Stand-ins for FFmpeg: one answers "-version" as the real one does, the
// other fails as a program with a missing library would.
inline constexpr const char* kWorkingFfmpeg =
    "#!/bin/sh\n[ \"$1\" = -version ] || exit 3\necho 'ffmpeg version 7.1-test'\n";
inline constexpr const char* kBrokenFfmpeg = "#!/bin/sh\necho 'cannot load libavcodec' >&2\nexit 1\n";

// The file's bytes; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// Writes `bytes` as the whole file, making its folders first; throws when it cannot.
void write_file(const std::filesystem::path& path, std::string_view bytes);

// Writes a program (a script) with `mode`, through a file renamed into place,
// so no descriptor open for writing (which a child forked meanwhile would
// inherit) keeps it from running.
void write_program(const std::filesystem::path& path, std::string_view script, mode_t mode = 0755);

// The names in `folder`, sorted.
std::vector<std::string> folder_entries(const std::filesystem::path& folder);

// The text of the CommandError that `body` throws, or "(no error)".
std::string error_of(const std::function<void()>& body);

// A fresh folder removed with everything in it when the test ends.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const noexcept { return path_; }

 private:
  std::filesystem::path path_;
};

// Sets an environment variable for the life of the object, then restores it.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

// HOME at a temporary folder, the XDG variables cleared.
class FakeHome {
 public:
  FakeHome();
  const std::filesystem::path& path() const noexcept { return dir_.path(); }

 private:
  TempDir dir_;
  ScopedEnv home_;
  ScopedEnv data_, state_, config_;
};

// The stored times' clock, moved by hand, for the life of the object.
class ManualClock {
 public:
  explicit ManualClock(SystemTime start);
  ~ManualClock();
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;
  void advance(std::chrono::nanoseconds by);

 private:
  static SystemTime now();
  ClockSource previous_;
};

// Records every emitted event; exit() throws instead of ending the test process.
class RecordingApp : public AppHandle {
 public:
  struct ExitCalled {
    int code;
  };
  void emit(const std::string& event, const Json& payload) override;
  [[noreturn]] void exit(int code) override;
  std::vector<std::pair<std::string, Json>> events() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, Json>> events_;
};

}  // namespace nubo::testing
