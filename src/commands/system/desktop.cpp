/*
 * Opens a path by turning it into a file URI and launching the desktop's default program for it,
 * and ends the process on request. Both ways the opening can fail meet in fail_open, which turns
 * the GLib error into a CommandError.
 */
#include "commands/system/desktop.hpp"

#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/errors.hpp"

namespace nubo {

namespace {

struct GErrorFree {
  void operator()(GError* error) const noexcept { g_error_free(error); }
};
struct GFree {
  void operator()(char* text) const noexcept { g_free(text); }
};

// Takes ownership of `raw`, which may be null. The message is copied into the exception before
// unwinding frees the error.
[[noreturn]] void fail_open(const std::string& path, GError* raw) {
  const std::unique_ptr<GError, GErrorFree> error(raw);
  throw CommandError("cannot open " + path + ": " + (error ? error->message : "unknown error"));
}

}  // namespace

void open_file(const std::string& path) {
  std::printf("Opening file: %s\n", path.c_str());
  std::fflush(stdout);
  GError* error = nullptr;
  // GLib refuses a path that is not absolute; it then returns null and sets `error`.
  const std::unique_ptr<char, GFree> uri(g_filename_to_uri(path.c_str(), nullptr, &error));
  if (!uri) fail_open(path, error);
  if (!g_app_info_launch_default_for_uri(uri.get(), nullptr, &error)) fail_open(path, error);
}

void quit_application(AppHandle& app) {
  app.exit(0);
  std::abort();  // exit() never returns; this keeps the promise if an override does
}

}  // namespace nubo
