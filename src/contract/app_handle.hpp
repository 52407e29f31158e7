#pragma once
// What a command may ask of the running application, without knowing the window.

#include <string>

#include "core/json_read.hpp"

namespace nubo {

class AppHandle {
 public:
  virtual ~AppHandle() = default;
  // Sends a named event with a JSON payload to every page. Callable from any thread.
  virtual void emit(const std::string& event, const Json& payload) = 0;
  // Ends the process with `code`.
  [[noreturn]] virtual void exit(int code) = 0;
};

}  // namespace nubo
