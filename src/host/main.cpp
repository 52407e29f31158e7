// The process entry: prepares the process, builds the context on its own
// thread, then hands control to the window's event loop.

#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <filesystem>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "core/errors.hpp"
#include "core/os_error.hpp"
#include "core/paths.hpp"
#include "core/single_instance.hpp"
#include "core/task_pool.hpp"
#include "core/unfinished_work.hpp"
#include "host/end_signals.hpp"
#include "host/present_requests.hpp"
#include "host/web_host.hpp"
#include "startup/registration.hpp"
#include "startup/startup.hpp"

namespace {

constexpr const char* kSetupFailurePrefix = "Failed to setup app: error encountered during setup hook: ";

[[noreturn]] void fail_start(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::_Exit(101);
}

// The wait counts from this process's launch, however long loading took.
std::chrono::milliseconds wait_left_for_running_instance() {
  const std::chrono::milliseconds left = nubo::kLongestWaitForRunningInstance - nubo::time_since_process_start();
  return std::max<std::chrono::milliseconds>(nubo::kShortestKnock, left);
}

// Two processes on one library would undo each other's work (a backup in
// progress, a running export), so a second start hands over to the first and
// ends before it opens anything.
nubo::InstanceLock become_the_only_instance() {
  std::filesystem::path folder;
  std::optional<nubo::InstanceLock> lock;
  try {
    folder = nubo::app_data_dir();
    // The folder the lock lives in is the one start-up makes; failing that is start-up's failure.
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (made) fail_start(std::string(kSetupFailurePrefix) + nubo::os_error_text(made));
    lock = nubo::InstanceLock::acquire(folder);
  } catch (const nubo::CommandError& error) {
    fail_start(std::string("cannot start Nubo: ") + error.what());
  }
  if (lock) return std::move(*lock);
  // The holder brings its window forward, or ends (its lock goes with it), or
  // is stopped or stuck: this start ends within the wait whatever it does.
  nubo::HandOver hand_over;
  try {
    hand_over = nubo::hand_over_to_running_instance(folder, wait_left_for_running_instance());
  } catch (const nubo::CommandError& error) {
    fail_start(std::string("cannot start Nubo: ") + error.what());
  }
  if (hand_over.lock) return std::move(*hand_over.lock);
  if (hand_over.presented) {
    std::fprintf(stderr, "Nubo is already running; its window was brought to the front.\n");
    std::fflush(stderr);
    std::_Exit(0);
  }
  fail_start("Nubo is already running but does not answer; close it, then start Nubo again.");
}

#ifdef NUBO_E2E
// For the benchmarks: with NUBO_E2E_WINDOW_THREAD_WATCH set, every pause of
// the window's thread past 10 ms is written to stderr, so a run can tell how
// long its work held the thread.
void watch_window_thread_if_asked() {
  if (std::getenv("NUBO_E2E_WINDOW_THREAD_WATCH") == nullptr) return;
  static gint64 last_tick = g_get_monotonic_time();
  g_timeout_add(2, [](gpointer) -> gboolean {
    const gint64 now = g_get_monotonic_time();
    if (now - last_tick > 10000) {
      std::fprintf(stderr, "nubo-e2e: window thread paused %.1f ms\n", static_cast<double>(now - last_tick) / 1000.0);
    }
    last_tick = now;
    return G_SOURCE_CONTINUE;
  }, nullptr);
}
#endif

// A backup the user asked for ends before the process does, unless it takes
// longer than the limit; the backup it would have replaced stays whole either way.
void finish_unfinished_work(nubo::AppState& state) {
  if (state.unfinished_work.wait_for_all(nubo::kLongestWaitAtExit)) return;
  std::fprintf(stderr, "Nubo ended with a backup still being written after waiting %lld s; the previous backup is kept.\n",
               static_cast<long long>(nubo::kLongestWaitAtExit.count()));
}

int run_application() {
  try {
    nubo::repair_path_variable();
  } catch (const nubo::FatalError& error) {
    fail_start(error.what());
  }
  const nubo::InstanceLock instance = become_the_only_instance();
  if (!gtk_init_check(nullptr, nullptr)) fail_start("error while running application: cannot open the display");
  // GTK adopts the user's locale; numbers in JSON, SQL and FFmpeg arguments
  // must keep a decimal point whatever the desktop's language.
  std::setlocale(LC_NUMERIC, "C");

  nubo::AppState state;
  const nubo::CommandRegistry registry = nubo::build_command_registry();
  std::optional<nubo::ApplicationContext> context;
  try {
    context.emplace(nubo::build_context_on_own_thread());
  } catch (const nubo::FatalError& error) {
    fail_start(error.what());
  }

  nubo::host::WebHost host(*context);
  host.before_exit([&state] { finish_unfinished_work(state); });
  // A reloaded page asks for the library again: its check runs while the page loads, as at start.
  host.on_page_load([&state] { nubo::begin_library_opening(state); });
  nubo::TaskPool pool(std::max(4u, std::thread::hardware_concurrency()));
  nubo::Dispatcher dispatcher(registry, state, host, pool);
  host.prepare(dispatcher);

  host.create_window();
  nubo::host::present_on_knock(instance.listener(), host.window());
  nubo::host::close_window_on_end_signals(host.window());
  try {
    nubo::setup_hook(state, host);
  } catch (const nubo::FatalError& error) {
    fail_start(error.what());
  } catch (const std::exception& error) {
    fail_start(std::string(kSetupFailurePrefix) + error.what());
  }
  nubo::begin_library_opening(state);
#ifdef NUBO_E2E
  watch_window_thread_if_asked();
#endif
  // Held past the loop's end, so replies and events made while the end waits
  // stay queued for this thread instead of running GTK code on their own.
  g_main_context_acquire(g_main_context_default());
  gtk_main();
  // Detached work may still run; leave without tearing down shared state under it.
  host.exit(0);
}

}  // namespace

int main() { return run_application(); }
