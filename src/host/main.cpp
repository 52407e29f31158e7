// The process entry: prepares the process, builds the context on its own
// thread, then hands control to the window's event loop.

#include <gtk/gtk.h>

#include <clocale>
#include <cstdio>
#include <thread>

#include "core/errors.hpp"
#include "core/task_pool.hpp"
#include "host/web_host.hpp"
#include "startup/registration.hpp"
#include "startup/startup.hpp"

namespace {

[[noreturn]] void fail_start(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::_Exit(101);
}

int run_application() {
  try {
    nubo::repair_path_variable();
  } catch (const nubo::FatalError& error) {
    fail_start(error.what());
  }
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
  nubo::TaskPool pool(std::max(4u, std::thread::hardware_concurrency()));
  nubo::Dispatcher dispatcher(registry, state, host, pool);
  host.prepare(dispatcher);

  host.create_window();
  try {
    nubo::setup_hook(state, host);
  } catch (const nubo::FatalError& error) {
    fail_start(error.what());
  } catch (const std::exception& error) {
    fail_start(std::string("Failed to setup app: error encountered during setup hook: ") + error.what());
  }
  nubo::begin_library_opening(state);
  gtk_main();
  // Detached work may still run; leave without tearing down shared state under it.
  std::fflush(stdout);
  std::_Exit(0);
}

}  // namespace

int main() { return run_application(); }
