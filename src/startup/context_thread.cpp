// The context thread sits apart from the rest of start-up: the context holds
// the stored page, so only programs that link the page pull this file in.
#include <pthread.h>

#include <optional>
#include <string>

#include "core/errors.hpp"
#include "startup/startup.hpp"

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

}  // namespace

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

}  // namespace nubo
