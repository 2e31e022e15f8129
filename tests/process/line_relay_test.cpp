#include "process/line_relay.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "process/spawn.h"
#include "protocol/messages.h"
#include "protocol/tally.h"
#include "tests/support/process_state.h"

namespace {

namespace fs = std::filesystem;

using packet::OpenDescriptors;

// A child of `script` with its standard error relayed to `to` under `label`.
struct Relayed {
  pid_t pid = -1;
  process::LineRelay relay;
};

void Start(Relayed& relayed, const std::string& script, const std::string& label, int to) {
  std::string error;
  const auto child = process::Spawn({"/bin/sh", "-c", script}, process::Input::kInherited, error,
                                    {}, process::Errors::kPiped);
  ASSERT_TRUE(child.has_value()) << error;
  ASSERT_GE(child->errors, 0);
  ::close(child->output);
  relayed.pid = child->pid;
  ASSERT_TRUE(relayed.relay.Start(child->errors, label, to));
}

void Reap(pid_t pid) {
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
}

// Two children write thousands of lines at once, a line longer than the cap
// and a last line without its end: each arrives whole, in its order, under
// its own label, and nothing is left open.
TEST(LineRelay, LinesOfTwoChildrenNeverMixAndNothingIsLost) {
  const fs::path out_path = fs::temp_directory_path() / ("relay_" + std::to_string(::getpid()));
  const int before = OpenDescriptors();
  {
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(out, 0);
    const std::string script =
        "i=0; while [ $i -lt 3000 ]; do echo \"line $i padding padding padding\" >&2; "
        "i=$((i+1)); done; head -c 3000 /dev/zero | tr '\\0' y >&2; echo >&2; printf last >&2";
    std::array<Relayed, 2> children;
    Start(children[0], script, "one", out);
    Start(children[1], script, "game 2 two", out);
    for (Relayed& child : children) {
      Reap(child.pid);
      child.relay.Stop();
    }
    ::close(out);
  }
  EXPECT_EQ(OpenDescriptors(), before);

  // Each label's lines, in order, exactly as written.
  std::array<std::vector<std::string>, 2> seen;
  std::ifstream in(out_path);
  for (std::string line; std::getline(in, line);) {
    const int which = line.rfind("[one] ", 0) == 0          ? 0
                      : line.rfind("[game 2 two] ", 0) == 0 ? 1
                                                            : -1;
    ASSERT_GE(which, 0) << line.substr(0, 100);
    seen[which].push_back(line.substr(line.find("] ") + 2));
  }
  fs::remove(out_path);
  for (const auto& lines : seen) {
    ASSERT_EQ(lines.size(), 3002u);
    for (size_t i = 0; i < 3000; ++i)
      ASSERT_EQ(lines[i], "line " + std::to_string(i) + " padding padding padding");
    EXPECT_EQ(lines[3000],
              std::string(process::kMaxRelayedLineBytes, 'y') + std::string(process::kCutMark));
    EXPECT_EQ(lines[3001], "last");
  }
}

// A descendant that outlives the child and keeps the pipe open does not
// hold up Stop: what is in the pipe is taken, nothing more is waited for.
TEST(LineRelay, StopDoesNotWaitForALeftoverWriter) {
  int out[2];
  ASSERT_EQ(::pipe2(out, O_CLOEXEC | O_NONBLOCK), 0);
  Relayed child;
  Start(child, "echo said >&2; sleep 30 & exit 0", "c", out[1]);
  Reap(child.pid);
  const auto started = std::chrono::steady_clock::now();
  child.relay.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  ::kill(-child.pid, SIGKILL);  // the sleep, in the child's group
  char text[64] = {};
  EXPECT_EQ(std::string(text, static_cast<size_t>(
                                  std::max<ssize_t>(::read(out[0], text, sizeof text - 1), 0))),
            "[c] said\n");
  ::close(out[0]);
  ::close(out[1]);
}

TEST(LineRelay, ALabelledLineIsOneAtomicWrite) {
  const std::string longest =
      process::LabelledLine(std::string(5000, 'n'), std::string(5000, 't'), /*cut=*/true);
  EXPECT_LE(longest.size(), size_t{PIPE_BUF});
  EXPECT_EQ(longest, "[" + std::string(process::kMaxRelayLabelBytes, 'n') + "] " +
                         std::string(process::kMaxRelayedLineBytes, 't') +
                         std::string(process::kCutMark) + "\n");
  EXPECT_EQ(process::LabelledLine("game 12 curling-ai", "hello", false),
            "[game 12 curling-ai] hello\n");
}

// What a terminal would obey is shown escaped; the escaped text is cut to
// the cap, never inside an escape or a character, and still one write.
TEST(LineRelay, ALineIsShownEscapedAndCutWhole) {
  struct Case {
    const char* name;
    std::string text;
    std::string shown;  // after "[p] "
  };
  const std::string escapes(3000, '\x1b');  // each shown as 4 bytes
  std::string escaped;
  for (size_t i = 0; i < process::kMaxRelayedLineBytes / 4; ++i) escaped += "\\x1B";
  std::string accents = std::string(751, 'x');
  for (int i = 0; i < 1000; ++i) accents += "\xc3\xa9";  // é
  const Case cases[] = {
      {"title, screen and clipboard",
       "\x1b]0;t\x07\x1b[2J\x9b"
       "2J\xff",
       "\\x1B]0;t\\x07\\x1B[2J\\x9B2J\\xFF"},
      {"UTF-8 stays", "caf\xc3\xa9", "caf\xc3\xa9"},
      {"escapes past the cap", escapes, escaped + std::string(process::kCutMark)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(process::LabelledLine("p", c.text, false), "[p] " + c.shown + "\n");
  }
  // A two-byte character across the cap is left out whole.
  const std::string line = process::LabelledLine("p", accents, false);
  EXPECT_LE(line.size(), size_t{PIPE_BUF});
  const size_t kept = line.size() - 4 - process::kCutMark.size() - 1;
  EXPECT_LE(kept, process::kMaxRelayedLineBytes);
  EXPECT_EQ((kept - 751) % 2, 0u);  // the 751 ASCII bytes, then whole characters only
}

// What a relay makes of `bytes`, written to its pipe and then closed: the
// lines it copied (after their labels) and the tallies it kept.
struct Outcome {
  std::vector<std::string> lines;
  protocol::Tallies tallies;
};

Outcome RelayBytes(const std::string& bytes) {
  const fs::path out_path = fs::temp_directory_path() / ("tally_" + std::to_string(::getpid()));
  Outcome outcome;
  {
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(out, 0);
    int pipe[2];
    EXPECT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    process::LineRelay relay;
    EXPECT_TRUE(relay.Start(pipe[0], "p", out));
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::write(pipe[1], bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::close(pipe[1]);
    relay.Stop();
    outcome.tallies = relay.Tallies();
    ::close(out);
  }
  std::ifstream in(out_path);
  for (std::string line; std::getline(in, line);) {
    EXPECT_EQ(line.rfind("[p] ", 0), 0u) << line;
    outcome.lines.push_back(line.substr(4));
  }
  fs::remove(out_path);
  return outcome;
}

// Exactly "tally: NAME N" is kept; anything else that looks like it is an
// ordinary line, copied as it is.
TEST(LineRelayTallies, OnlyWellFormedTallyLinesAreKept) {
  struct Case {
    std::string line;
    std::optional<std::pair<std::string, int64_t>> kept;  // none: copied
  };
  const std::string longest_name = "a" + std::string(30, 'b') + "9";
  const Case cases[] = {
      {"tally: safety stops 2", {{"safety stops", 2}}},
      {"tally: x 0", {{"x", 0}}},
      {"tally: 3 words here 2147483647", {{"3 words here", 2147483647}}},
      {"tally: " + longest_name + " 7", {{longest_name, 7}}},
      {"tally: leading 0007", {{"leading", 7}}},
      // The name: lowercase letters, digits and single spaces, 1 to 32.
      {"tally: Safety stops 2", std::nullopt},
      {"tally: safety  stops 2", std::nullopt},
      {"tally:  safety stops 2", std::nullopt},
      {"tally: safety_stops 2", std::nullopt},
      {"tally: caf\xc3\xa9 2", std::nullopt},
      {"tally: " + longest_name + "c 7", std::nullopt},
      {"tally:  2", std::nullopt},
      // The value: a decimal whole number from 0 to 2^31-1, and nothing after.
      {"tally: safety stops -1", std::nullopt},
      {"tally: safety stops +1", std::nullopt},
      {"tally: safety stops 2147483648", std::nullopt},
      {"tally: safety stops 99999999999999999999999", std::nullopt},
      {"tally: safety stops 1.5", std::nullopt},
      {"tally: safety stops 0x10", std::nullopt},
      {"tally: safety stops 2 ", std::nullopt},
      {"tally: safety stops  2", std::nullopt},
      {"tally: safety stops 2\r", std::nullopt},
      {"tally: safety stops", std::nullopt},
      {"tally: 5", std::nullopt},
      // The prefix, exactly.
      {"Tally: safety stops 2", std::nullopt},
      {" tally: safety stops 2", std::nullopt},
      {"tally:safety stops 2", std::nullopt},
      {"tally safety stops 2", std::nullopt},
  };
  for (const Case& c : cases) {
    const Outcome outcome = RelayBytes(c.line + "\n");
    const std::string shown = protocol::ShowBytes(c.line);
    if (c.kept) {
      EXPECT_TRUE(outcome.lines.empty()) << shown;
      EXPECT_EQ(outcome.tallies, (protocol::Tallies{{c.kept->first, c.kept->second}})) << shown;
    } else {
      EXPECT_TRUE(outcome.tallies.empty()) << shown;
      EXPECT_EQ(outcome.lines, std::vector<std::string>{shown}) << shown;
    }
  }
}

// A child cannot grow the relay's memory or output with tally lines: the
// latest value of each name is kept, for the first eight names only; a
// flood of them writes nothing; an unfinished last line is a line, not a
// tally; other lines around them are copied in their order.
TEST(LineRelayTallies, TheLatestValueOfTheFirstEightNamesAndNoOutput) {
  std::string bytes = "before\n";
  for (int i = 0; i <= 100'000; ++i) bytes += "tally: flood " + std::to_string(i) + "\n";
  for (int k = 1; k <= 20; ++k)
    bytes += "tally: name " + std::to_string(k) + " " + std::to_string(k) + "\n";
  bytes += "tally: name 3 33\nbetween\ntally: name 20 1\ntally: flood 5";
  const Outcome outcome = RelayBytes(bytes);
  EXPECT_EQ(outcome.lines, (std::vector<std::string>{"before", "between", "tally: flood 5"}));
  const protocol::Tallies expected = {{"flood", 100'000}, {"name 1", 1}, {"name 2", 2},
                                      {"name 3", 33},     {"name 4", 4}, {"name 5", 5},
                                      {"name 6", 6},      {"name 7", 7}};
  EXPECT_EQ(outcome.tallies, expected);
  EXPECT_EQ(expected.size(), protocol::kMaxTallies);
}

// A relay started again keeps only the new child's tallies.
TEST(LineRelayTallies, ARelayStartedAgainStartsAfresh) {
  struct Child {
    std::string line;
    protocol::Tallies tallies;
  };
  const Child children[] = {{"tally: first 1\n", {{"first", 1}}},
                            {"tally: second 2\n", {{"second", 2}}}};
  process::LineRelay relay;
  for (const Child& child : children) {
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    const int out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_TRUE(relay.Start(pipe[0], "p", out));
    ASSERT_EQ(::write(pipe[1], child.line.data(), child.line.size()),
              static_cast<ssize_t>(child.line.size()));
    ::close(pipe[1]);
    relay.Stop();
    ::close(out);
    EXPECT_EQ(relay.Tallies(), child.tallies) << child.line;
  }
}

}  // namespace
