// Child processes: output captured on both streams, exit codes, start failures.

#include <gtest/gtest.h>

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
  EXPECT_EQ(result.standard_output, "a b|$HOME|'q'|");
}

TEST(RunProcess, LargeOutputOnBothStreamsDoesNotStall) {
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
  const ProcessResult result = run_process("sh", {"-c", "kill -TERM $$"});
  EXPECT_EQ(result.exit_code, -1);
  EXPECT_EQ(result.signal, 15);
}

}  // namespace
}  // namespace nubo
