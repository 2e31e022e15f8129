// curling-match as a user runs it: the bundled player against itself, the
// same seed giving the same record, and the record replaying exactly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <thread>

#include "curlsim/simulator.h"
#include "process/line_relay.h"
#include "rules/rules.h"
#include "tests/support/packet_process.h"
#include "tests/support/process_state.h"

using packet::Alive;

namespace {

const std::string kMatch = MATCH_PATH;
const std::string kMock = MOCK_PLAYER_PATH;

struct MatchRun {
  packet::Finished finished;
  std::vector<nlohmann::json> record;
};

MatchRun Match(std::vector<std::string> args) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("match_" + std::to_string(::getpid()) + ".jsonl");
  args.insert(args.begin(), kMatch);
  args.push_back("--record");
  args.push_back(path.string());
  MatchRun run;
  run.finished = packet::Run(args, {}, {}, 60.0);
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) run.record.push_back(nlohmann::json::parse(line));
  std::filesystem::remove(path);
  return run;
}

// The record without what depends on the machine's speed.
std::vector<nlohmann::json> WithoutTimings(std::vector<nlohmann::json> record) {
  for (auto& line : record) {
    line.erase("time_ms");
    line.erase("clock_ms");
  }
  return record;
}

TEST(EndToEnd, BundledPlayerAgainstItselfPlaysTheWholeMatch) {
  const MatchRun run = Match({"--seed", "5"});
  EXPECT_EQ(run.finished.exit_code, 0) << run.finished.err;
  ASSERT_FALSE(run.record.empty());
  const auto& result = run.record.back();
  EXPECT_EQ(result["type"], "result");
  EXPECT_TRUE(result["reason"] == "score" || result["reason"] == "draw") << result.dump();
  int ends = 0, shots = 0;
  for (const auto& line : run.record) {
    ends += line["type"] == "end";
    shots += line["type"] == "shot";
  }
  EXPECT_GE(ends, 10);
  EXPECT_EQ(shots, 16 * ends);
  // Progress and the scoreboard on standard output.
  EXPECT_NE(run.finished.out.find("end 10/"), std::string::npos) << run.finished.out;
  EXPECT_NE(run.finished.out.find("Total"), std::string::npos);
  EXPECT_NE(run.finished.out.find("Result: "), std::string::npos);
}

TEST(EndToEnd, SameSeedSameRecord) {
  const MatchRun first = Match({"--seed", "11", "--ends", "3", "--quiet"});
  const MatchRun second = Match({"--seed", "11", "--ends", "3", "--quiet"});
  const MatchRun other = Match({"--seed", "12", "--ends", "3", "--quiet"});
  ASSERT_GT(first.record.size(), 40u);
  EXPECT_EQ(WithoutTimings(first.record), WithoutTimings(second.record));
  EXPECT_NE(WithoutTimings(first.record), WithoutTimings(other.record));
  EXPECT_EQ(first.finished.out, second.finished.out);
  EXPECT_EQ(first.finished.out.find("end 1/"), std::string::npos);  // --quiet
}

TEST(EndToEnd, RecordReplaysThroughTheLibraryWithoutError) {
  // The bundled player opens each end with a centre guard; a player that
  // throws every stone hard down the centre line removes it: void shots.
  const std::string player =
      (std::filesystem::path(kMatch).parent_path() / "curling-player").string();
  const MatchRun run = Match({player, kMock + " hitter", "--seed", "3", "--ends", "4"});
  ASSERT_FALSE(run.record.empty());
  GameState state{};
  int replayed = 0, voids = 0;
  for (const auto& line : run.record) {
    if (line["type"] != "shot") continue;
    const int shot = line["shot"];
    if (shot == 0) state = GameState{};
    state.shot_num = shot;
    state.current_end = line["end"];
    const GameState before = state;
    const ShotVelocity played{line["played"]["vx"].get<float>(), line["played"]["vy"].get<float>(),
                              line["played"]["curl"].get<uint8_t>()};
    ASSERT_GE(Simulation(&state, played, 0.0f, 0, -1), 0);
    if (line["void"].get<bool>()) {
      ++voids;
      EXPECT_TRUE(rules::BreaksFreeGuardZone(before, state));
      state = rules::VoidedShot(before, state);
    }
    for (int i = 0; i < 16; ++i) {
      ASSERT_EQ(state.stones[i].x, line["stones"][i][0].get<float>()) << line.dump();
      ASSERT_EQ(state.stones[i].y, line["stones"][i][1].get<float>()) << line.dump();
    }
    ++replayed;
  }
  EXPECT_EQ(replayed, 64);
  EXPECT_GT(voids, 0);
}

TEST(EndToEnd, SeatsJsonAndBadUsage) {
  // A player named for seat B alone; A is the bundled player.
  const MatchRun seat_b = Match({"-b", kMock + " good", "--ends", "1", "--json"});
  EXPECT_EQ(seat_b.finished.exit_code, 0) << seat_b.finished.err;
  EXPECT_EQ(seat_b.record.front()["players"]["B"], kMock + " good");
  EXPECT_NE(seat_b.record.front()["players"]["A"].get<std::string>().find("curling-player"),
            std::string::npos);
  EXPECT_EQ(seat_b.record.front()["format"], 5);
  // Without --name-a/--name-b, a player's name is its program's.
  EXPECT_EQ(seat_b.record.front()["names"]["B"], "mock_player");
  EXPECT_EQ(seat_b.record.front()["names"]["A"], "curling-player");
  EXPECT_EQ(seat_b.record.front()["options"]["rules"], "standard");
  // --json: standard output holds the record's result line and nothing else.
  ASSERT_FALSE(seat_b.record.empty());
  EXPECT_EQ(nlohmann::json::parse(seat_b.finished.out), seat_b.record.back());
  EXPECT_NE(seat_b.finished.err.find("end 1/1"), std::string::npos) << seat_b.finished.err;

  const std::filesystem::path not_executable =
      std::filesystem::temp_directory_path() / ("plain_" + std::to_string(::getpid()));
  std::ofstream(not_executable) << "#!/bin/sh\n";
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"/no/such/player"}, "player A: /no/such/player: no such program"},
      {{"-b", "/tmp"}, "player B: /tmp: is a directory"},
      {{not_executable.string()}, "is not executable"},
      {{"no-such-player-on-path"}, "no-such-player-on-path: no such program"},
      {{"--ends", "11"}, "--ends: '11' must be from 1 to 10"},
      {{"--ends", "3.5"}, "--ends: '3.5' must be a whole number"},
      {{"--noise", "x"}, "--noise: 'x' is not a finite number"},
      {{"--time", "-3"}, "--time: '-3' is below 1 ms"},
      {{"--time", "0.0001"}, "--time: '0.0001' is below 1 ms"},
      {{"--time", "1e300"}, "--time: '1e300' is above 10000000"},
      {{"--seed", "abc"}, "--seed"},
      {{"--seed", "-1"}, "without a sign"},
      {{"--seed", "18446744073709551616"}, "without a sign"},
      {{"a", "b", "c"}, "not expected: c"},
      {{"-a", "a", "-b", "b", "c"}, "'c' is one too many"},
      {{"'unterminated"}, "cannot read command line"},
      {{"--record", "/no/such/dir/r.jsonl"}, "/no/such/dir/r.jsonl: No such file or directory"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {kMatch};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const packet::Finished f = packet::Run(args, {});
    EXPECT_EQ(f.exit_code, 2) << c.message;
    EXPECT_NE(f.err.find(c.message), std::string::npos) << f.err;
    EXPECT_TRUE(f.out.empty()) << f.out;
  }
  std::filesystem::remove(not_executable);
  const packet::Finished help = packet::Run({kMatch, "--help"}, {});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("--record"), std::string::npos);
  EXPECT_NE(help.out.find("--player-b"), std::string::npos);
}

// The lines of `text` that begin with `label`, without it.
std::vector<std::string> LabelledLines(const std::string& text, const std::string& label) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(label, 0) == 0) lines.push_back(line.substr(label.size()));
  return lines;
}

// The chatty player's standard error, labelled: its first lines, a long
// line cut, then its flood of 2 MiB until a relay's 1 MiB is written, and
// the count of what was dropped (its later lines with it).
void ExpectChattyLines(const std::string& err, const std::string& label) {
  const std::vector<std::string> lines = LabelledLines(err, label);
  ASSERT_GT(lines.size(), 4u) << label;
  EXPECT_EQ(lines[0], "ready");
  EXPECT_EQ(lines[1], "shot 1");
  EXPECT_EQ(lines[2], std::string(2048, 'x') + " [cut: longer than 2048 bytes]");
  size_t written = 0;
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    if (i >= 3) {
      ASSERT_EQ(lines[i], std::string(1023, 'f')) << i;
    }
    written += label.size() + lines[i].size() + 1;
  }
  EXPECT_LE(written, size_t{1} << 20);
  EXPECT_GT(written + label.size() + 1023 + 1, size_t{1} << 20);  // one more would not fit
  EXPECT_NE(lines.back().find(" more bytes of standard error dropped (only the first 1 MiB is "
                              "relayed)"),
            std::string::npos)
      << lines.back();
}

TEST(EndToEnd, PlayersStandardErrorIsRelayedLineByLineWithALabel) {
  struct Case {
    std::vector<std::string> args;
    std::string name_a;  // in the record
    std::string label_a;
    std::string label_b;
  };
  const std::string chatty = kMock + " chatty";
  const Case cases[] = {
      // Unnamed, the second holder of a program's name gets "-2".
      {{"-a", chatty, "-b", chatty}, "mock_player", "[mock_player] ", "[mock_player-2] "},
      {{"-a", chatty, "-b", chatty, "--name-a", "same", "--name-b", "same"},
       "same",
       "[same] ",
       "[same] "},
      {{"-a", chatty, "-b", chatty, "--name-a", "one", "--name-b", "two"},
       "one",
       "[one] ",
       "[two] "},
      // Players run as they are, not through the sandbox: the same relay.
      {{"-a", chatty, "-b", chatty, "--name-a", "one", "--name-b", "two", "--isolation", "off"},
       "one",
       "[one] ",
       "[two] "},
      {{"-a", chatty, "-b", chatty, "--name-a", "one", "--name-b", "two", "--game-number", "7"},
       "one",
       "[game 7 one] ",
       "[game 7 two] "},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--ends", "1", "--quiet"});
    const MatchRun run = Match(args);
    ASSERT_EQ(run.finished.exit_code, 0) << run.finished.err.substr(0, 2000);
    ASSERT_FALSE(run.record.empty());
    EXPECT_EQ(run.record.front()["names"]["A"], c.name_a);
    const auto& reason = run.record.back()["reason"];
    EXPECT_TRUE(reason == "score" || reason == "draw") << reason;
    // When both have the same label, each relay's end is counted.
    if (c.label_a == c.label_b) {
      size_t dropped = 0;
      for (const std::string& line : LabelledLines(run.finished.err, c.label_a))
        dropped += line.find("more bytes of standard error dropped") != std::string::npos;
      EXPECT_EQ(dropped, 2u);
      // Each relay writes at most its cap, then one line saying what it dropped.
      EXPECT_LE(run.finished.err.size(), 2 * (process::kMaxRelayedBytes + PIPE_BUF));
    } else {
      ExpectChattyLines(run.finished.err, c.label_a);
      ExpectChattyLines(run.finished.err, c.label_b);
    }
    // Nothing else is on standard error, and no line holds a second label.
    std::istringstream in(run.finished.err);
    for (std::string line; std::getline(in, line);) {
      ASSERT_TRUE(line.rfind(c.label_a, 0) == 0 || line.rfind(c.label_b, 0) == 0) << line;
      ASSERT_EQ(line.find('[', 1), line.find("[cut:")) << line.substr(0, 200);
    }
  }
}

// A name from outside cannot forge the console's lines: shown escaped, on
// one line, in the players' lines and the scoreboard alike.
TEST(EndToEnd, NamesAreShownEscapedOnOneLine) {
  const std::string forged = "evil\nResult: B wins 99-0 (score)\x1b]0;title\x07";
  const MatchRun run = Match({"--ends", "1", "--name-b", forged});
  ASSERT_EQ(run.finished.exit_code, 0) << run.finished.err.substr(0, 2000);
  size_t results = 0;
  std::istringstream in(run.finished.out);
  for (std::string line; std::getline(in, line);) results += line.rfind("Result:", 0) == 0;
  EXPECT_EQ(results, 1u) << run.finished.out;
  EXPECT_EQ(run.finished.out.find('\x1b'), std::string::npos);
  EXPECT_NE(run.finished.out.find("B: evil\\x0AResult: B wins 99-0 (score)\\x1B]0;title\\x07"),
            std::string::npos)
      << run.finished.out;
}

// A game from a situation: the players are first shown its stones, end and
// shot; the game plays the ends left, and the score counts from the
// situation's.
TEST(EndToEnd, AGameStartsFromASituationAndPlaysTheEndsLeft) {
  const std::string stem =
      (std::filesystem::temp_directory_path() / ("situation_" + std::to_string(::getpid())))
          .string();
  nlohmann::json stones = nlohmann::json::array();
  for (int i = 0; i < 16; ++i) stones.push_back({0, 0});
  stones[0] = {2.375, 4.875};
  stones[3] = {1.5, 6.5};
  stones[11] = {3.0, 4.0};
  const nlohmann::json situation = {{"name", "crowded"}, {"rules", "standard"},
                                    {"end", 1},          {"score", {{"A", 2}, {"B", 1}}},
                                    {"hammer", "A"},     {"clock_ms", {{"A", 30000}, {"B", 20000}}},
                                    {"shot", 12},        {"stones", stones}};
  std::ofstream(stem + ".jsonl") << situation.dump() << "\n";
  const MatchRun run = Match({"-a", kMock + " good", "-b", kMock + " good", "--ends", "3",
                              "--start", stem + ".jsonl", "--log", stem + ".log", "--quiet"});
  ASSERT_EQ(run.finished.exit_code, 0) << run.finished.err;
  // Step 1. The first messages of the game: B throws stone 12 of end 1
  // (from 0) without the hammer, from the situation's stones.
  std::ifstream log(stem + ".log");
  std::vector<std::string> sent;
  for (std::string line; std::getline(log, line);)
    if (line.find(" to ") != std::string::npos) sent.push_back(line.substr(line.find(" to ") + 4));
  const auto first_position = std::find_if(sent.begin(), sent.end(), [](const std::string& m) {
    return m.find("POSITION") != std::string::npos;
  });
  ASSERT_NE(first_position, sent.end());
  EXPECT_EQ(*first_position,
            "B: POSITION 2.375 4.875 0 0 0 0 1.5 6.5 0 0 0 0 0 0 0 0 0 0 0 0 0 0 3 4 0 0 0 0 0 0 0 "
            "0");
  EXPECT_EQ(*(first_position + 1), "B: SETSTATE 12 1 2 0");
  EXPECT_EQ(*(first_position + 2), "B: GO 20000 30000");
  // Step 2. The record: the start, shots from it, the ends left, and a
  // score that counts from the situation's.
  ASSERT_FALSE(run.record.empty());
  EXPECT_EQ(run.record.front()["start"]["name"], "crowded");
  std::vector<nlohmann::json> shots, ends;
  for (const auto& line : run.record) {
    if (line["type"] == "shot") shots.push_back(line);
    if (line["type"] == "end") ends.push_back(line);
  }
  ASSERT_FALSE(shots.empty());
  EXPECT_EQ(shots.front()["end"], 1);
  EXPECT_EQ(shots.front()["shot"], 12);
  const nlohmann::json& result = run.record.back();
  ASSERT_GE(ends.size(), 2u);
  EXPECT_EQ(ends.front()["end"], 1);
  EXPECT_EQ(shots.size(), 4u + 16u * (ends.size() - 1));
  // A tie after the last end brings an extra end, and so on while it lasts;
  // else the game ends there.
  for (size_t i = 1; i < ends.size(); ++i) {
    const bool tied = ends[i]["totals"]["A"] == ends[i]["totals"]["B"];
    EXPECT_EQ(tied, i + 1 < ends.size() || result["reason"] == "draw") << ends[i].dump();
  }
  EXPECT_EQ(result["start_score"], (nlohmann::json{{"A", 2}, {"B", 1}}));
  for (const char* team : {"A", "B"}) {
    int sum = result["start_score"][team];
    for (const auto& points : result["points"][team]) sum += points.get<int>();
    EXPECT_EQ(result["score"][team], sum) << team;
  }
  for (const char* suffix : {".jsonl", ".log"}) std::filesystem::remove(stem + suffix);

  // Mixed doubles: the situation's end is placed already; the next end has
  // its placement.
  nlohmann::json mixed = situation;
  mixed["rules"] = "mixed-doubles";
  mixed["end"] = 6;
  mixed["shot"] = 4;
  mixed["stones"][11] = {0, 0};  // not thrown yet
  mixed["power_plays"] = {{"A", 1}, {"B", 0}};
  std::ofstream(stem + ".jsonl") << mixed.dump() << "\n";
  const MatchRun md = Match({"--rules", "mixed-doubles", "-a", kMock + " md_powerplay_always", "-b",
                             kMock + " md_house", "--start", stem + ".jsonl", "--quiet"});
  ASSERT_EQ(md.finished.exit_code, 0) << md.finished.err;
  std::vector<nlohmann::json> placements, md_shots;
  for (const auto& line : md.record) {
    if (line["type"] == "placement") placements.push_back(line);
    if (line["type"] == "shot") md_shots.push_back(line);
  }
  ASSERT_FALSE(md_shots.empty());
  EXPECT_EQ(md_shots.front()["end"], 6);
  EXPECT_EQ(md_shots.front()["shot"], 4);
  ASSERT_FALSE(placements.empty());
  EXPECT_EQ(placements.front()["end"], 7);
  std::filesystem::remove(stem + ".jsonl");

  // A situation the game cannot play is bad usage, said before any game.
  const std::pair<std::vector<std::string>, std::string> refused[] = {
      {{"--start", stem + ".none"}, "--start: " + stem + ".none: cannot read it"},
      {{"--rules", "mixed-doubles", "--start", stem + ".jsonl"},
       "line 1: rules: a situation of standard, but the game is of mixed-doubles"},
      {{"--ends", "1", "--start", stem + ".jsonl"}, "line 1: end: not from 0 to 0"},
      {{"--start", stem + ".jsonl", "--start-index", "1"}, "holds 1 situations"},
      {{"--start-index", "1"}, "--start-index needs --start FILE"},
  };
  std::ofstream(stem + ".jsonl") << situation.dump() << "\n";
  for (const auto& [args, said] : refused) {
    std::vector<std::string> all = {kMatch};
    all.insert(all.end(), args.begin(), args.end());
    const packet::Finished f = packet::Run(all, {});
    EXPECT_EQ(f.exit_code, 2) << said;
    EXPECT_NE(f.err.find(said), std::string::npos) << f.err;
  }
  std::filesystem::remove(stem + ".jsonl");
}

TEST(EndToEnd, TheExamplePlayerInCPlaysWholeGamesInBothSeats) {
  for (const char* seat : {"-a", "-b"}) {
    const MatchRun run = Match({seat, EXAMPLE_C_PLAYER_PATH, "--ends", "2", "--quiet"});
    EXPECT_EQ(run.finished.exit_code, 0) << run.finished.err;
    ASSERT_FALSE(run.record.empty());
    const auto& reason = run.record.back()["reason"];
    EXPECT_TRUE(reason == "score" || reason == "draw") << seat << ": " << run.record.back();
  }
}

TEST(EndToEnd, ARecordThatCannotBeWrittenIsAFailureOfTheReferee) {
  const packet::Finished f =
      packet::Run({kMatch, "--record", "/dev/full", "--ends", "1", "--quiet"}, {});
  // The error, then the game's secret: the game is over.
  const std::string secret = "Secret: [0-9a-f]{32}, the key of every shot's seed\n";
  EXPECT_EQ(f.exit_code, 1);
  EXPECT_TRUE(std::regex_match(
      f.err, std::regex("curling-match: cannot write the record /dev/full: No space left on "
                        "device\n" +
                        secret)))
      << f.err;
  EXPECT_EQ(f.out.find("Result"), std::string::npos);

  // A record that outgrows the file-size limit in mid-game fails the same
  // way, rather than the limit's signal killing the referee without a word.
  const std::string record =
      (std::filesystem::temp_directory_path() / ("record_fsize_" + std::to_string(::getpid())))
          .string();
  const packet::Finished limited =
      packet::Run({"/bin/sh", "-c", "ulimit -f 4 && exec \"$0\" --record \"$1\" --ends 1 --quiet",
                   kMatch, record},
                  {});
  EXPECT_EQ(limited.exit_code, 1);
  // (The players, stopped in mid-game, may have written to standard error first.)
  EXPECT_TRUE(
      std::regex_search(limited.err, std::regex("curling-match: cannot write the record " + record +
                                                ": File too large\n" + secret + "$")))
      << limited.err;
  EXPECT_EQ(limited.out.find("Result"), std::string::npos);
  std::filesystem::remove(record);
}

// curling-match started in the background, its output into files, so that
// a test can signal it while a player thinks.
struct Background {
  pid_t pid = -1;
  std::filesystem::path out, record, pids;
};

Background Launch(const std::string& mode_a, const std::string& tag) {
  Background b;
  const std::string stem = std::to_string(::getpid()) + "_" + tag;
  const auto dir = std::filesystem::temp_directory_path();
  b.out = dir / ("out_" + stem);
  b.record = dir / ("record_" + stem);
  b.pids = dir / ("pids_" + stem);
  const std::vector<std::string> args = {kMatch, kMock + " " + mode_a + " " + b.pids.string(),
                                         kMock + " good " + b.pids.string(), "--record",
                                         b.record.string()};
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  b.pid = ::fork();
  if (b.pid == 0) {
    const int out = ::open(b.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, STDOUT_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return b;
}

// Kills a background referee when a test leaves early (a failed assertion,
// an exception), so that nothing it started outlives the test.
struct KillOnExit {
  pid_t pid;
  ~KillOnExit() {
    if (pid > 0 && ::kill(pid, SIGKILL) == 0) ::waitpid(pid, nullptr, 0);
  }
};

// The mock players of a game and their helpers, isolated or not: the pid
// file's path is among their arguments.
std::vector<pid_t> Pids(const std::filesystem::path& marker) {
  return packet::ProcessesWith(kMock, marker.string());
}

// A test that failed must still leave nothing behind.
void KillLeftovers(const std::vector<pid_t>& pids) {
  for (pid_t pid : pids)
    if (Alive(pid)) ::kill(pid, SIGKILL);
}

// Waits until both players (and any helper) have started and the first
// player is thinking on its first "GO".
void WaitUntilThinking(const Background& b, size_t pids) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (Pids(b.pids).size() < pids && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

TEST(EndToEnd, StopSignalsAbortTheGameAndLeaveNothingBehind) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    const std::string what = strsignal(signal);
    // hang_after_go starts a helper in its group when it gets "GO".
    const Background b = Launch("hang_after_go", std::to_string(signal));
    KillOnExit guard{b.pid};
    WaitUntilThinking(b, 3);
    const std::vector<pid_t> pids = Pids(b.pids);
    ASSERT_EQ(::kill(b.pid, signal), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(b.pid, &status, 0), b.pid);
    guard.pid = -1;  // reaped
    ASSERT_TRUE(WIFEXITED(status)) << what;
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal) << what;
    std::vector<nlohmann::json> record;
    std::ifstream in(b.record);
    for (std::string line; std::getline(in, line);) record.push_back(nlohmann::json::parse(line));
    ASSERT_FALSE(record.empty()) << what;
    EXPECT_EQ(record.back()["type"], "result") << what;
    EXPECT_EQ(record.back()["reason"], "aborted") << what;
    EXPECT_EQ(record.back()["winner"], "none") << what;
    // A stopped game is over too: its secret is given.
    ASSERT_GE(record.size(), 2u) << what;
    const nlohmann::json& secret = record[record.size() - 2];
    EXPECT_EQ(secret["type"], "secret") << what;
    std::ifstream out_file(b.out);
    const std::string out((std::istreambuf_iterator<char>(out_file)), {});
    EXPECT_NE(out.find("Result: unfinished at 0-0 (aborted"), std::string::npos) << out;
    EXPECT_NE(out.find("Secret: " + secret.value("secret", std::string("?"))), std::string::npos)
        << out;
    EXPECT_EQ(pids.size(), 3u) << what;
    for (pid_t pid : pids) EXPECT_FALSE(Alive(pid)) << what << ": pid " << pid;
    KillLeftovers(pids);
    for (const auto& path : {b.out, b.record, b.pids}) std::filesystem::remove(path);
  }
}

TEST(EndToEnd, AKilledRefereeTakesItsPlayersWithIt) {
  const Background b = Launch("think_forever", "kill");
  KillOnExit guard{b.pid};
  WaitUntilThinking(b, 2);
  const std::vector<pid_t> players = Pids(b.pids);
  EXPECT_EQ(players.size(), 2u);  // not ASSERT: the referee must be killed in any case
  ASSERT_EQ(::kill(b.pid, SIGKILL), 0);
  ASSERT_EQ(::waitpid(b.pid, nullptr, 0), b.pid);
  guard.pid = -1;  // reaped
  const auto killed = std::chrono::steady_clock::now();
  const auto alive = [&] {
    for (pid_t pid : players)
      if (Alive(pid)) return true;
    return false;
  };
  while (alive() && std::chrono::steady_clock::now() - killed < std::chrono::seconds(1))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(alive()) << "players still running 1 s after the referee was killed";
  KillLeftovers(players);
  for (const auto& path : {b.out, b.record, b.pids}) std::filesystem::remove(path);
}

}  // namespace

// The transcript has every message both ways, in order, with its seat and
// non-decreasing times: each GO is answered by its own seat's BESTSHOT.
TEST(EndToEnd, TheTranscriptHasEveryMessageBothWays) {
  const std::filesystem::path log =
      std::filesystem::temp_directory_path() / ("transcript_" + std::to_string(::getpid()));
  const MatchRun run = Match({"--ends", "1", "--quiet", "--log", log.string()});
  ASSERT_EQ(run.finished.exit_code, 0) << run.finished.err;
  std::ifstream in(log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::filesystem::remove(log);
  ASSERT_GE(lines.size(), 4u);
  double last_time = 0.0;
  int gos = 0, answers = 0;
  std::string waiting;  // the seat asked to GO, until it answers
  for (const std::string& line : lines) {
    std::istringstream words(line);
    double time = -1.0;
    std::string direction, seat, word;
    words >> time >> direction >> seat >> word;
    EXPECT_GE(time, last_time) << line;
    last_time = time;
    EXPECT_TRUE(seat == "A:" || seat == "B:") << line;
    if (direction == "to" && word == "GO") {
      EXPECT_EQ(waiting, "") << line;
      waiting = seat;
      ++gos;
    } else if (direction == "from" && word == "BESTSHOT") {
      EXPECT_EQ(waiting, seat) << line;
      waiting.clear();
      ++answers;
    }
    // The standard game has no word of other rules.
    EXPECT_TRUE(word != "RULES" && word != "PLACE") << line;
  }
  EXPECT_EQ(lines.front().substr(lines.front().find(' ')), " to A: ISREADY");
  EXPECT_EQ(gos, 16);
  EXPECT_EQ(answers, 16);
  EXPECT_EQ(lines.back().substr(lines.back().find(' ')), " to B: GAMEOVER");
}
