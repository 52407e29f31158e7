// Times init_database through the command dispatcher on an existing library:
// prints one line per run with the milliseconds it took, each on a fresh state.
// Usage: bench-init-database <database file> <runs>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "contract/dispatcher.hpp"
#include "core/task_pool.hpp"
#include "startup/registration.hpp"

namespace {

class SilentApp : public nubo::AppHandle {
 public:
  void emit(const std::string&, const nubo::Json&) override {}
  [[noreturn]] void exit(int code) override { std::exit(code); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <database file> <runs>\n", argv[0]);
    return 2;
  }
  const nubo::Json args = {{"dbPath", argv[1]}, {"encryptionKey", ""}};
  const int runs = std::atoi(argv[2]);
  const nubo::CommandRegistry registry = nubo::build_command_registry();
  SilentApp app;
  nubo::TaskPool pool(1);
  for (int run = 0; run < runs; ++run) {
    nubo::AppState state;
    nubo::Dispatcher dispatcher(registry, state, app, pool);
    nubo::Reply reply;
    const auto started = std::chrono::steady_clock::now();
    dispatcher.dispatch("init_database", args, [&](nubo::Reply answer) { reply = std::move(answer); });
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - started;
    if (!reply.ok || reply.body != R"({"ok":true,"corrupted":false})") {
      std::fprintf(stderr, "init_database failed: %s\n", reply.body.c_str());
      return 1;
    }
    std::printf("%.3f\n", took.count());
  }
  return 0;
}
