#include "startup/startup.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>

#include "commands/backup/backup_scheduler.hpp"
#include "core/errors.hpp"
#include "core/os_error.hpp"
#include "core/paths.hpp"
#include "core/utf8.hpp"

namespace nubo {

namespace {

struct ContextResult {
  std::optional<ApplicationContext> context;
  std::string error;
};

void* context_thread_entry(void* raw) {
  auto* result = static_cast<ContextResult*>(raw);
  try {
    result->context.emplace(context_thread_body());
  } catch (const std::exception& error) {
    result->error = error.what();
  }
  return nullptr;
}

// The scheduler keeps its share of the slot for the life of the process. A
// fatal error there (a poisoned slot) ends this thread only.
void start_backup_scheduler(std::shared_ptr<DatabaseSlot> db, std::filesystem::path backups_folder, AppHandle& app) {
  try {
    std::thread([db = std::move(db), backups_folder = std::move(backups_folder), &app] {
      try {
        run_backup_scheduler(db, backups_folder, app);
      } catch (const FatalError& error) {
        std::fprintf(stderr, "fatal error in the backup scheduler: %s\n", error.what());
      }
    }).detach();
  } catch (const std::system_error&) {
    throw FatalError("failed to spawn thread");
  }
}

}  // namespace

void refresh_env_vars(const std::vector<std::string>& names) {
  for (const auto& name : names) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) continue;
    const std::string text(value);
    if (!utf8_error(text).empty()) continue;
    if (setenv(name.c_str(), text.c_str(), 1) != 0) {
      throw FatalError("failed to set environment variable " + name + ": " + os_error_text(errno));
    }
  }
}

void repair_path_variable() { refresh_env_vars({"PATH"}); }

ApplicationContext build_context_on_own_thread() {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextThreadStack);
  ContextResult result;
  pthread_t thread;
  const int rc = pthread_create(&thread, &attributes, context_thread_entry, &result);
  pthread_attr_destroy(&attributes);
  if (rc != 0) throw FatalError("unable to create thread with 8MiB stack");
  pthread_setname_np(thread, "create-context");
  pthread_join(thread, nullptr);
  if (!result.context) {
    throw FatalError("failed to create the generated application context: " + result.error);
  }
  return std::move(*result.context);
}

void setup_hook(AppState& state, AppHandle& app) {
  std::error_code error;
  const std::filesystem::path folder = app_data_dir();
  std::filesystem::create_directories(folder, error);
  if (error) throw CommandError(os_error_text(error));
  start_backup_scheduler(state.db, folder / "backups", app);
}

}  // namespace nubo
