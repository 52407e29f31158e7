/*
 * Implements the helpers tests use to isolate themselves from the machine: temporary folders, a
 * settable clock, environment overrides and an app object that records events. Most follow one
 * pattern, where the constructor changes something and the destructor undoes it, so overlapping
 * objects must be destroyed in reverse order of creation.
 */
#include "support/test_support.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "core/errors.hpp"
#include "core/replace_file.hpp"

namespace nubo::testing {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& path, std::string_view bytes) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void write_program(const fs::path& path, std::string_view script, mode_t mode) {
  PendingFile file(path);
  file.write(script);
  file.set_mode(mode);
  file.commit();
}

std::vector<std::string> folder_entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // Directory iteration has no fixed order, so sorting makes the result comparable.
  std::sort(names.begin(), names.end());
  return names;
}

// Only CommandError is turned into text; other exceptions pass through to the test.
std::string error_of(const std::function<void()>& body) {
  try {
    body();
  } catch (const CommandError& error) {
    return error.what();
  }
  return "(no error)";
}

TempDir::TempDir() {
  // mkdtemp replaces the six X characters in place, so the string holds the real name afterwards.
  std::string pattern = (fs::temp_directory_path() / "nubo-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Restores the owner's access first, as a test may have made the folder read-only. Errors are
  // ignored because a destructor must not throw.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

namespace {

std::atomic<SystemTime::rep> manual_now{0};

}  // namespace

ManualClock::ManualClock(SystemTime start) {
  // The time is set before the source is installed, so the first reading is already `start`.
  manual_now = start.time_since_epoch().count();
  previous_ = set_clock_source(&ManualClock::now);
}

ManualClock::~ManualClock() { set_clock_source(previous_); }

void ManualClock::advance(std::chrono::nanoseconds by) {
  manual_now += std::chrono::duration_cast<SystemTime::duration>(by).count();
}

SystemTime ManualClock::now() { return SystemTime(SystemTime::duration(manual_now.load())); }

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
  // The old value is saved before setenv can overwrite it. A variable that was unset leaves
  // previous_ empty, and the destructor then unsets it again.
  if (const char* old = std::getenv(name_.c_str())) previous_ = old;
  if (value) {
    setenv(name_.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

ScopedEnv::~ScopedEnv() {
  if (previous_) {
    setenv(name_.c_str(), previous_->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

// The XDG variables are unset so that lookups fall back to their defaults under the temporary
// HOME.
FakeHome::FakeHome()
    : home_("HOME", dir_.path().string()),
      data_("XDG_DATA_HOME", std::nullopt),
      state_("XDG_STATE_HOME", std::nullopt),
      config_("XDG_CONFIG_HOME", std::nullopt) {}

void RecordingApp::emit(const std::string& event, const Json& payload) {
  std::lock_guard lock(mutex_);
  events_.emplace_back(event, payload);
}

// Throws instead of ending the process, so a test can catch the exit code.
void RecordingApp::exit(int code) { throw ExitCalled{code}; }

std::vector<std::pair<std::string, Json>> RecordingApp::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

}  // namespace nubo::testing
