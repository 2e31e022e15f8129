#include "process/sandbox_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process/isolation.h"

namespace {

// A folder can be hidden from a player unless it holds the player's program
// or its working folder; files and unrelated folders always can.
TEST(SandboxPaths, AFolderThatHoldsThePlayerCannotBeHidden) {
  struct Case {
    std::vector<std::string> hidden;
    const char* said;  // "" when it can be hidden
  };
  const std::string program = "/srv/run/bin/player", workdir = "/srv/run/work";
  const Case cases[] = {
      {{"/srv/run/records", "/srv/run/work/results.jsonl", "records2"}, ""},
      {{"/srv/run/work-old"}, ""},
      {{"/srv/run"}, "/srv/run cannot be hidden from the players: it holds the player "},
      {{"/srv/run/bin"}, "it holds the player /srv/run/bin/player"},
      {{"."}, "/srv/run/work cannot be hidden from the players: it holds the working folder"},
      {{"../"}, "it holds the player"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hidden.front());
    const std::string problem = process::HidingProblem(c.hidden, program, workdir);
    if (std::string(c.said).empty())
      EXPECT_EQ(problem, "");
    else
      EXPECT_NE(problem.find(c.said), std::string::npos) << problem;
  }
}

// What a command needs in sight: the program, the interpreter of its "#!"
// line, the working folder and the files it names, absolute.
TEST(SandboxPaths, ACommandNeedsItsProgramInterpreterFolderAndFiles) {
  const std::vector<std::string> paths =
      process::PathsOfCommand("/bin/sh", {"-c", "/etc/hostname", "true"}, "/etc");
  for (const char* needed : {"/bin/sh", "/etc", "/etc/hostname"})
    EXPECT_NE(std::find(paths.begin(), paths.end(), needed), paths.end()) << needed;
  EXPECT_EQ(std::find(paths.begin(), paths.end(), "/etc/true"), paths.end());
}

// What lies in a hidden folder is hidden before the folder is emptied over
// it, inner folders before outer ones.
TEST(SandboxPaths, FilesInAHiddenFolderAreHiddenFirst) {
  const std::vector<process::MountStep> steps =
      process::HideSteps({"/etc", "/etc/hostname", "/no/such/file", "/etc/apt"}, "/");
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0].path, "/etc/hostname");
  EXPECT_EQ(steps[0].kind, process::MountStep::Kind::kHideFile);
  EXPECT_EQ(steps[1].path, "/etc/apt");
  EXPECT_EQ(steps[2].path, "/etc");
}

}  // namespace
