/*
 * Tests process::Spawn from both sides. Each failing command must produce its own error text,
 * leave the count of open descriptors as it was and leave no child to reap. A working command is
 * then driven end to end: the test writes to the child's input, closes it, reads the child's
 * output, reaps the child and describes its exit with FromWaitStatus and ExitInfo::Describe.
 */
#include "process/spawn.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/process_state.h"

namespace {

namespace fs = std::filesystem;

using packet::OpenDescriptors;

// A file that the kernel refuses to exec: executable, but no format it knows.
std::string UnrunnableFile() {
  // The file is made executable but its content is no format the kernel runs, so the exec step
  // fails with the "Exec format error" text that the "exec refused" case expects.
  std::string path = (fs::temp_directory_path() / "spawn_test_not_a_program").string();
  std::ofstream(path) << "\x7f"
                      << "not a program\n";
  ::chmod(path.c_str(), 0755);
  return path;
}

TEST(Spawn, FailuresSayWhyAndLeaveNothingOpen) {
  const std::string unrunnable = UnrunnableFile();
  struct Case {
    const char* name;
    std::vector<std::string> argv;
    std::string said;
  };
  const Case cases[] = {
      {"empty", {}, "empty command"},
      {"missing", {"/no/such/program"}, "/no/such/program: no such program"},
      {"not on PATH", {"no-such-program-anywhere"}, "no-such-program-anywhere: no such program"},
      {"a directory", {"/tmp"}, "/tmp: is a directory"},
      {"exec refused", {unrunnable}, unrunnable + ": Exec format error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The count is taken afresh for each case, so a pipe end left open by any failing path shows
    // up as a difference.
    const int before = OpenDescriptors();
    std::string error;
    // Input::kPacketPipe makes Spawn set up the child's input as well, so each failing path must
    // also release those descriptors.
    EXPECT_FALSE(process::Spawn(c.argv, process::Input::kPacketPipe, error).has_value());
    EXPECT_EQ(error, c.said);
    EXPECT_EQ(OpenDescriptors(), before);
    // No child is left to reap.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  }
  // The temporary file is removed only after every case has run, because the "exec refused" case
  // needs it.
  std::remove(unrunnable.c_str());
}

// Each write on the packet pipe is one read of the child (a whole message).
TEST(Spawn, AChildReadsItsInputAndItsExitIsDescribed) {
  std::string error;
  const auto child =
      process::Spawn({"/bin/sh", "-c", "head -c 64; exit 3"}, process::Input::kPacketPipe, error);
  ASSERT_TRUE(child.has_value()) << error;
  // Closing the input lets head see end of input after 6 of its 64 bytes; without it head would
  // wait and the read below would block.
  ASSERT_EQ(::write(child->input, "hello\n", 6), 6);
  ::close(child->input);
  char text[64] = {};
  // One byte is kept back for the zero terminator; a failed read returns -1, which the next line
  // clamps to an empty string.
  const ssize_t got = ::read(child->output, text, sizeof text - 1);
  EXPECT_EQ(std::string(text, static_cast<size_t>(std::max<ssize_t>(got, 0))), "hello\n");
  ::close(child->output);
  int status = 0;
  ASSERT_EQ(::waitpid(child->pid, &status, 0), child->pid);
  EXPECT_EQ(process::FromWaitStatus(status).Describe(), "exited with status 3");
  EXPECT_EQ((process::ExitInfo{0, 9}.Describe()), "killed by signal Killed");
}

}  // namespace
