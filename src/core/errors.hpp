#pragma once
// Error types shared by every command body.

#include <stdexcept>
#include <string>
#include <utility>

namespace nubo {

// A failure that a command reports to the page as its error text.
class CommandError : public std::runtime_error {
 public:
  explicit CommandError(const std::string& text) : std::runtime_error(text) {}
};

// A context over a cause. `what()` gives the outer text only, which is what a
// command shows; `debug()` keeps the whole chain for logs.
class LayeredError : public CommandError {
 public:
  LayeredError(std::string context, std::string cause)
      : CommandError(context), cause_(std::move(cause)) {}

  const std::string& cause() const noexcept { return cause_; }
  std::string debug() const { return std::string(what()) + ": " + cause_; }

 private:
  std::string cause_;
};

// A failure the program does not recover from: it ends the thread it happens
// on (the process, on the event loop) and poisons any lock held at the time.
class FatalError : public std::runtime_error {
 public:
  explicit FatalError(const std::string& text) : std::runtime_error(text) {}
};

}  // namespace nubo
