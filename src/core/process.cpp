/*
 * Runs one child process at a time and captures its output through two pipes. run_process spawns
 * the program with file actions that wire up its standard streams, closes its own copies of the
 * write ends, and lets drain collect both outputs until end of file or the deadline. A child that
 * overran the deadline is killed; either way waitpid then collects the status that fills in the
 * result.
 */
#include "core/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "core/errors.hpp"
#include "core/os_error.hpp"
#include "core/unique_fd.hpp"

extern char** environ;

namespace nubo {

namespace {

struct Pipe {
  UniqueFd read_end, write_end;
};

Pipe make_pipe() {
  int fds[2];
  // O_CLOEXEC keeps these descriptors out of spawned programs, while the dup2 copies made in the
  // child lack the flag and stay open as its stdout and stderr.
  if (pipe2(fds, O_CLOEXEC) != 0) throw CommandError("cannot create a pipe: " + os_error_text(errno));
  return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// Spawn file actions, destroyed with the object.
class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* get() noexcept { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

using Clock = std::chrono::steady_clock;

// Milliseconds left until `deadline` for poll(): -1 for none, 0 once passed.
int poll_timeout(const std::optional<Clock::time_point>& deadline) {
  if (!deadline) return -1;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
  // The cap keeps the value within int. With 90 s left, poll waits 60000 ms, drain sees that the
  // deadline is still ahead, and the next round waits for the rest.
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 60'000));
}

// Reads both pipes until the child closes them, so neither can fill up and
// stall it. False when the deadline passed first.
bool drain(UniqueFd& out, UniqueFd& err, ProcessResult& result, const std::optional<Clock::time_point>& deadline) {
  char buffer[65536];
  pollfd fds[2] = {{out.get(), POLLIN, 0}, {err.get(), POLLIN, 0}};
  std::string* sinks[2] = {&result.standard_output, &result.standard_error};
  int open_count = 2;
  while (open_count > 0) {
    const int ready = poll(fds, 2, poll_timeout(deadline));
    if (ready < 0) {
      if (errno == EINTR) continue;
      throw CommandError("cannot read a child process's output: " + os_error_text(errno));
    }
    // Zero from poll may only mean that the capped wait ran out, so the clock decides.
    if (ready == 0 && deadline && Clock::now() >= *deadline) return false;
    for (int i = 0; i < 2; ++i) {
      // Any event leads to a read, because a closed pipe may report POLLHUP without POLLIN; the
      // read then returns 0.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        // poll skips negative descriptors, so the other pipe can still be waited on. A read error
        // ends the stream like end of file and keeps what was already collected.
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  return true;
}

}  // namespace

ProcessResult run_process(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                          std::optional<std::chrono::milliseconds> time_limit) {
  std::optional<Clock::time_point> deadline;
  if (time_limit) deadline = Clock::now() + *time_limit;
  Pipe out = make_pipe(), err = make_pipe();
  SpawnActions actions;
  posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(actions.get(), out.write_end.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(actions.get(), err.write_end.get(), STDERR_FILENO);

  std::vector<std::string> words;
  words.reserve(arguments.size() + 1);
  words.push_back(program.string());
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into the strings of `words`, so `words` must not change from here until the spawn.
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], actions.get(), nullptr, argv.data(), environ);
  // posix_spawnp returns its error number, so the text comes from rc and not from errno.
  if (rc != 0) throw CommandError(os_error_text(rc));
  // While this process holds a write end, its reader never sees end of file and drain would not
  // finish.
  out.write_end.reset();
  err.write_end.reset();

  ProcessResult result;
  if (!drain(out.read_end, err.read_end, result, deadline)) {
    ::kill(pid, SIGKILL);
    result.timed_out = true;
  }
  // A killed child needs this wait too, or it would remain as a zombie.
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw CommandError("cannot wait for a child process: " + os_error_text(errno));
  }
  if (WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

}  // namespace nubo
