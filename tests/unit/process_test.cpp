// Child processes: output captured on both streams, exit codes, start failures.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

#include "core/errors.hpp"
#include "core/process.hpp"

namespace nubo {
namespace {

TEST(RunProcess, CapturesBothStreamsAndTheExitCode) {
  const ProcessResult result = run_process("sh", {"-c", "printf out; printf err >&2; exit 3"});
  EXPECT_EQ(result.standard_output, "out");
  EXPECT_EQ(result.standard_error, "err");
  EXPECT_EQ(result.exit_code, 3);
  EXPECT_FALSE(result.succeeded());
}

TEST(RunProcess, ArgumentsReachTheProgramUnchanged) {
  // No shell: quotes, spaces and $ stay as they are.
  const ProcessResult result = run_process("printf", {"%s|", "a b", "$HOME", "'q'"});
  EXPECT_TRUE(result.succeeded());
  // printf repeats its format while arguments remain, so "%s|" with three arguments prints three
  // pieces.
  EXPECT_EQ(result.standard_output, "a b|$HOME|'q'|");
}

TEST(RunProcess, LargeOutputOnBothStreamsDoesNotStall) {
  // 300000 bytes is more than a Linux pipe normally holds, so reading one stream to its end before
  // the other would leave child and parent waiting for each other.
  const ProcessResult result =
      run_process("sh", {"-c", "head -c 300000 /dev/zero; head -c 300000 /dev/zero >&2"});
  EXPECT_EQ(result.standard_output.size(), 300000u);
  EXPECT_EQ(result.standard_error.size(), 300000u);
}

TEST(RunProcess, MissingProgramIsAnOsError) {
  try {
    run_process("/nonexistent/program", {});
    FAIL() << "expected an error";
  } catch (const CommandError& error) {
    EXPECT_STREQ(error.what(), "No such file or directory (os error 2)");
  }
}

TEST(RunProcess, SignalIsReported) {
  // $$ is the shell's own process id, so the direct child dies by the signal and has no exit code;
  // -1 stands in for it.
  const ProcessResult result = run_process("sh", {"-c", "kill -TERM $$"});
  EXPECT_EQ(result.exit_code, -1);
  EXPECT_EQ(result.signal, 15);
}

}  // namespace
TEST(RunProcess, AChildPastItsTimeLimitIsKilled) {
  const auto start = std::chrono::steady_clock::now();
  const ProcessResult result = run_process("sh", {"-c", "echo started; sleep 30"}, std::chrono::milliseconds(300));
  // The sleep may outlive the shell and hold the output pipe open, so the bound also covers a wait
  // for end of stream that could last 30 seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(result.timed_out);
  EXPECT_EQ(result.signal, SIGKILL);
  // What was written before the kill is kept.
  EXPECT_EQ(result.standard_output, "started\n");

  const ProcessResult quick = run_process("sh", {"-c", "echo done"}, std::chrono::seconds(10));
  EXPECT_FALSE(quick.timed_out);
  EXPECT_TRUE(quick.succeeded());
}

}  // namespace nubo
