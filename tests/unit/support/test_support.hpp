#pragma once
// Shared fixtures: temporary folders, an environment that points the user's
// folders at them, and an application handle that records events.

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "contract/app_handle.hpp"
#include "core/clock.hpp"

namespace nubo::testing {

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
