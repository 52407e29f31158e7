#pragma once
// Start-up steps that need no window: environment repair, the big-stack
// context thread and the hook that runs once the event loop is ready.

#include <cstddef>
#include <string>
#include <vector>

#include "context/application_context.hpp"
#include "contract/app_handle.hpp"
#include "contract/app_state.hpp"

namespace nubo {

// Sets each named variable again to its own value when it is present and valid
// UTF-8; leaves absent or undecodable ones alone.
void refresh_env_vars(const std::vector<std::string>& names);
void repair_path_variable();

inline constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;

// Builds the application context on a thread with an 8 MiB stack and waits for
// it. Throws FatalError when the thread cannot be created or the build fails.
ApplicationContext build_context_on_own_thread();

// Runs once when the event loop is ready: creates the application data folder
// and starts the backup scheduler on a detached thread with a share of the
// database slot; `app` must live as long as the process. Throws CommandError
// with the cause; FatalError when the thread cannot be started.
void setup_hook(AppState& state, AppHandle& app);

// When the configuration says the library is set up, begins opening its
// database file (the path the page gives init_database) while the page loads:
// at the process's start and at every later load of the page. An unreadable
// configuration begins nothing: the page reports it.
void begin_library_opening(AppState& state);

}  // namespace nubo
