// Whole games against small players that misbehave on purpose: each game
// ends with the right reason, the record is complete up to the failure, and
// no process is left behind.
#include "match/game.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "match/scoreboard.h"
#include "protocol/messages.h"
#include "record/match_record.h"
#include "record/record.h"
#include "tests/support/process_state.h"

using packet::Alive;

namespace match {
namespace {

const std::string kMock = MOCK_PLAYER_PATH;

std::filesystem::path TempFile(const std::string& stem) {
  static int counter = 0;
  return std::filesystem::temp_directory_path() /
         (stem + "_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
}

std::vector<nlohmann::json> ReadRecord(const std::filesystem::path& path) {
  std::vector<nlohmann::json> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

struct Game {
  rules::GameResult result;
  std::vector<nlohmann::json> record;
  std::vector<pid_t> pids;
};

Game Play(const std::string& mode_a, const std::string& mode_b, std::optional<double> time = {},
          rules::RuleSet rules = rules::RuleSet::kStandard, int ends = 2) {
  const std::filesystem::path record_path = TempFile("record");
  const std::filesystem::path pid_path = TempFile("pids");
  options::GameSetup setup;
  setup.players = {rules::Player{mode_a, {kMock, mode_a, pid_path.string()}, mode_a},
                   rules::Player{mode_b, {kMock, mode_b, pid_path.string()}, mode_b}};
  setup.options.rules = rules;
  setup.options.ends = ends;
  setup.options.time_seconds = time;
  setup.options.ready_timeout = std::chrono::milliseconds(1000);
  // As they are: these players report their pids, which the sweep of
  // descendants must leave none of (isolated players: HostilePlayers).
  setup.options.isolation = options::Isolation::kOff;
  // What a player sends between its turns, and when, is these tests' own:
  // the waiting player is let run (HostilePlayers stop it).
  setup.options.stop_waiting_player = false;
  Game game;
  {
    record::RecordFile record(record_path.string());
    game.result = PlayGame(setup, &record);
  }
  game.record = ReadRecord(record_path);
  std::ifstream pids(pid_path);
  for (pid_t pid; pids >> pid;) game.pids.push_back(pid);
  // Checked by the tests; killed here so that a failing test leaves nothing.
  for (pid_t pid : game.pids)
    if (Alive(pid)) {
      ADD_FAILURE() << mode_a << " vs " << mode_b << ": pid " << pid << " outlived its game";
      ::kill(pid, SIGKILL);
    }
  std::filesystem::remove(record_path);
  std::filesystem::remove(pid_path);
  return game;
}

int ShotLines(const Game& game) {
  int n = 0;
  for (const auto& line : game.record) n += line["type"] == "shot";
  return n;
}

constexpr int kAnyShots = -1;

TEST(MatchFailures, EachGameEndsWithItsReasonAndLeavesNothingBehind) {
  struct Case {
    const char* mode_a;
    const char* mode_b;
    std::optional<double> time;
    rules::Ending ending;
    rules::Team failed;
    int shots_recorded;
    const char* detail;
  };
  const Case cases[] = {
      {"crash_on_go", "good", {}, rules::Ending::kCrash, rules::Team::kA, 0, "signal"},
      {"good", "hang_after_go", 1.0, rules::Ending::kTimeForfeit, rules::Team::kB, 1,
       "out of time"},
      {"garbage", "good", {}, rules::Ending::kIllegalReply, rules::Team::kA, 0, "HELLO THERE"},
      {"good",
       "nan_velocity",
       {},
       rules::Ending::kNonFiniteVelocity,
       rules::Team::kB,
       1,
       "BESTSHOT nan"},
      {"good", "silent", {}, rules::Ending::kNoAnswer, rules::Team::kB, 0, "READYOK"},
      {"exit_midway",
       "good",
       {},
       rules::Ending::kCrash,
       rules::Team::kA,
       4,
       "exited with status 0"},
      // The clock runs out before the stall limit: whichever comes first decides.
      {"partial_reply", "good", 0.5, rules::Ending::kTimeForfeit, rules::Team::kA, 0,
       "out of time"},
      {"no_curl",
       "good",
       {},
       rules::Ending::kIllegalReply,
       rules::Team::kA,
       0,
       "\"BESTSHOT 0.08 -2.2\" at end 1 shot 1 and nothing more for 1000 ms"},
      {"good",
       "non_utf8",
       {},
       rules::Ending::kIllegalReply,
       rules::Team::kB,
       1,
       "\"BESTSHOT \\xFF\\xFE\""},
      // Some shots' messages fill its input (how many depends on when its
      // answers land); the next message waits the stall limit.
      {"deaf",
       "good",
       {},
       rules::Ending::kStoppedReading,
       rules::Team::kA,
       kAnyShots,
       "unread for 1000 ms"},
      // A second shot right behind its first, there long before its next
      // turn (the opponent takes 50 ms a shot): refused before that GO.
      {"slow",
       "early",
       {},
       rules::Ending::kIllegalReply,
       rules::Team::kB,
       3,
       "before GO at end 1 shot 4"},
      {"flood_digits",
       "good",
       {},
       rules::Ending::kIllegalReply,
       rules::Team::kA,
       0,
       "11111111...\" at end 1 shot 1"},
  };
  for (const Case& c : cases) {
    const Game game = Play(c.mode_a, c.mode_b, c.time);
    const std::string what = std::string(c.mode_a) + " vs " + c.mode_b;
    EXPECT_EQ(game.result.ending, c.ending) << what << ": " << game.result.detail;
    ASSERT_TRUE(game.result.failed.has_value()) << what;
    EXPECT_EQ(*game.result.failed, c.failed) << what;
    EXPECT_EQ(game.result.winner, rules::Other(c.failed)) << what;
    EXPECT_NE(game.result.detail.find(c.detail), std::string::npos)
        << what << ": " << game.result.detail;
    // The record: header, every shot played before the failure, the result.
    ASSERT_GE(game.record.size(), 2u) << what;
    EXPECT_EQ(game.record.front()["type"], "match") << what;
    if (c.shots_recorded != kAnyShots) {
      EXPECT_EQ(ShotLines(game), c.shots_recorded) << what;
    }
    const auto& last = game.record.back();
    EXPECT_EQ(last["type"], "result") << what;
    EXPECT_EQ(last["reason"], rules::EndingName(c.ending)) << what;
    EXPECT_EQ(last["failed"], std::string(1, rules::TeamLetter(c.failed))) << what;
    // The stones each team threw, as its shot lines say, in the result.
    std::array<int, 2> thrown{};
    for (const auto& line : game.record)
      if (line["type"] == "shot") ++thrown[line["team"] == "A" ? 0 : 1];
    EXPECT_EQ(game.result.shots, thrown) << what;
    EXPECT_EQ(last["shots"], (nlohmann::json{{"A", thrown[0]}, {"B", thrown[1]}})) << what;
    EXPECT_GE(game.pids.size(), 2u) << what;
  }
}

TEST(MatchFailures, WellBehavedPlayersPlayEveryEnd) {
  // Legal replies in every form the grammar allows, and a player whose helper
  // left its process group and session: the game is played out, and the
  // helper ends with it.
  struct Case {
    const char* mode_a;
    const char* mode_b;
    size_t pids;  // at least: both players, and any helper
  };
  const Case cases[] = {
      {"good", "good", 2},
      {"loose_format", "late_line_end", 2},
      {"daemon", "good", 3},
  };
  for (const Case& c : cases) {
    const Game game = Play(c.mode_a, c.mode_b);
    const std::string what = std::string(c.mode_a) + " vs " + c.mode_b;
    EXPECT_FALSE(game.result.failed.has_value()) << what << ": " << game.result.detail;
    // Two ends, and extra ends while tied.
    const size_t ends = game.result.points[0].size();
    EXPECT_GE(ends, 2u) << what;
    EXPECT_EQ(ShotLines(game), static_cast<int>(16 * ends)) << what;
    if (ends > 2) {
      EXPECT_NE(game.result.totals[0], game.result.totals[1]) << what;
    }
    const auto& last = game.record.back();
    EXPECT_EQ(last["reason"], game.result.winner ? "score" : "draw") << what;
    EXPECT_EQ(last["points"]["A"].size(), ends) << what;
    int64_t used[2] = {0, 0};
    for (const auto& line : game.record)
      if (line["type"] == "shot") used[line["team"] == "B"] += line["time_ms"].get<int64_t>();
    EXPECT_EQ(last["time_ms"]["A"], used[0]) << what;
    EXPECT_EQ(last["time_ms"]["B"], used[1]) << what;
    EXPECT_GE(game.pids.size(), c.pids) << what;
  }
}

std::vector<nlohmann::json> Lines(const Game& game, const std::string& type) {
  std::vector<nlohmann::json> lines;
  for (const auto& line : game.record)
    if (line["type"] == type) lines.push_back(line);
  return lines;
}

TEST(MixedDoublesMatch, FailuresOfTheHandshakeAndOfPlacements) {
  struct Case {
    const char* mode_a;
    const char* mode_b;
    int ends;
    std::optional<double> time;
    rules::Ending ending;
    rules::Team failed;
    int placements_recorded;  // before the failure
    const char* detail;
  };
  const Case cases[] = {
      // The handshake, before any end: each way of not agreeing.
      {"rules_silent",
       "good",
       2,
       {},
       rules::Ending::kUnsupportedRules,
       rules::Team::kA,
       0,
       "no RULESOK within 1000 ms at RULES mixed-doubles"},
      {"good",
       "rules_refuse",
       2,
       {},
       rules::Ending::kUnsupportedRules,
       rules::Team::kB,
       0,
       "sent \"NO THANKS\" at RULES mixed-doubles"},
      {"rules_exit",
       "good",
       2,
       {},
       rules::Ending::kUnsupportedRules,
       rules::Team::kA,
       0,
       "exited with status 1 at RULES mixed-doubles"},
      // Placements: B decides the first end.
      {"good",
       "place_garbage",
       2,
       {},
       rules::Ending::kIllegalReply,
       rules::Team::kB,
       0,
       "sent \"PLACEMENT middle\" at PLACE of end 1"},
      {"good", "place_hang", 2, 1.0, rules::Ending::kTimeForfeit, rules::Team::kB, 0,
       "out of time at PLACE of end 1"},
      // B's power play in the first end scores; A decides the second and
      // scores with the house; B decides the third, with none left.
      {"md_house",
       "md_powerplay_always",
       3,
       {},
       rules::Ending::kIllegalReply,
       rules::Team::kB,
       2,
       "\"PLACEMENT powerplay -\" at PLACE of end 3 with no power play left"},
      // One end each to the house stone: a tie, and an extra end, where B's
      // unused power play is not allowed.
      {"md_house",
       "md_powerplay_from_end_2",
       2,
       {},
       rules::Ending::kIllegalReply,
       rules::Team::kB,
       2,
       "at PLACE of end 3 with no power play allowed in an extra end"},
  };
  for (const Case& c : cases) {
    const Game game = Play(c.mode_a, c.mode_b, c.time, rules::RuleSet::kMixedDoubles, c.ends);
    const std::string what = std::string(c.mode_a) + " vs " + c.mode_b;
    EXPECT_EQ(game.result.ending, c.ending) << what << ": " << game.result.detail;
    EXPECT_EQ(game.result.failed, c.failed) << what;
    EXPECT_EQ(game.result.winner, rules::Other(c.failed)) << what;
    EXPECT_NE(game.result.detail.find(c.detail), std::string::npos)
        << what << ": " << game.result.detail;
    EXPECT_EQ(Lines(game, "placement").size(), static_cast<size_t>(c.placements_recorded)) << what;
    EXPECT_EQ(game.record.back()["reason"], rules::EndingName(c.ending)) << what;
  }
}

TEST(MixedDoublesMatch, PlacementsDecideTheHammerAndTheDecider) {
  // Every delivered stone is thrown away, so each end's point is the house
  // stone's, and the team that did not score decides the next end.
  const Game guard = Play("md_house", "md_guard", {}, rules::RuleSet::kMixedDoubles, 2);
  ASSERT_FALSE(guard.result.failed.has_value()) << guard.result.detail;
  EXPECT_EQ(guard.result.first_hammer, rules::Team::kA);  // B placed its stone as the guard
  EXPECT_EQ(guard.result.totals, (std::array<int, 2>{2, 0}));
  for (const auto& placement : Lines(guard, "placement")) {
    EXPECT_EQ(placement["decider"], "B") << placement.dump();  // A scored each end
    EXPECT_EQ(placement["placement"], "guard");
    EXPECT_EQ(placement["hammer"], "A");
  }

  // Three ends: B's power play (end 1), A's house (end 2), B's house (end 3);
  // the power play is counted and shown.
  const Game power =
      Play("md_house", "md_powerplay_from_end_2", {}, rules::RuleSet::kMixedDoubles, 3);
  ASSERT_FALSE(power.result.failed.has_value()) << power.result.detail;
  const auto placements = Lines(power, "placement");
  ASSERT_EQ(placements.size(), 3u);
  const std::pair<const char*, const char*> expected[] = {
      {"B", "house"}, {"A", "house"}, {"B", "powerplay"}};
  for (size_t end = 0; end < 3; ++end) {
    EXPECT_EQ(placements[end]["end"], end);
    EXPECT_EQ(placements[end]["decider"], expected[end].first) << end;
    EXPECT_EQ(placements[end]["placement"], expected[end].second) << end;
    EXPECT_EQ(placements[end]["hammer"], expected[end].first) << end;
  }
  EXPECT_EQ(placements[2]["side"], "-");
  EXPECT_EQ(placements[2]["power_plays"], (nlohmann::json{{"A", 1}, {"B", 0}}));
  EXPECT_EQ(placements[2]["stones"][1],
            (nlohmann::json{static_cast<float>(2.375 - 1.219), static_cast<float>(4.88 + 0.145)}));
  EXPECT_EQ(power.result.power_play_end[1], 2);
  EXPECT_FALSE(power.result.power_play_end[0].has_value());
  // Ten delivered stones an end, stones 2 to 11, after its placement.
  const auto shots = Lines(power, "shot");
  ASSERT_EQ(shots.size(), 30u);
  EXPECT_EQ(shots.front()["shot"], 2);
  EXPECT_EQ(shots.back()["shot"], 11);
  EXPECT_EQ(power.record.front()["options"]["rules"], "mixed-doubles");
  EXPECT_EQ(Lines(power, "end")[0]["next_decider"], "A");

  // Read back: each end's first shot is played from its placement's stones,
  // and an end whose placement line is missing is no record.
  std::vector<std::string> text;
  for (const auto& line : power.record) text.push_back(line.dump());
  const record::MatchRecord read = record::ReadRecord(text);
  EXPECT_EQ(read.rules, rules::RuleSet::kMixedDoubles);
  ASSERT_EQ(read.shots.size(), 30u);
  for (const size_t first : {size_t{0}, size_t{10}, size_t{20}}) {
    const auto& opening = placements[first / 10]["stones"];
    for (size_t i = 0; i < 16; ++i) {
      EXPECT_EQ(read.shots[first].before[i].x, opening[i][0].get<float>()) << first << " " << i;
      EXPECT_EQ(read.shots[first].before[i].y, opening[i][1].get<float>()) << first << " " << i;
    }
  }
  std::vector<std::string> without_placement;
  for (const std::string& line : text)
    if (line.find("\"placement\":\"powerplay\"") == std::string::npos)
      without_placement.push_back(line);
  ASSERT_EQ(without_placement.size(), text.size() - 1);
  EXPECT_THROW(record::ReadRecord(without_placement), record::NotARecord);
}

TEST(MatchFailures, ARecordThatCannotBeWrittenStopsTheGame) {
  const std::filesystem::path pid_path = TempFile("pids");
  options::GameSetup setup;
  setup.players = {rules::Player{"good", {kMock, "good", pid_path.string()}, "good"},
                   rules::Player{"good", {kMock, "good", pid_path.string()}, "good"}};
  setup.options.ends = 1;
  setup.options.isolation = options::Isolation::kOff;  // the players report their pids
  // The header is written before the players start; a record that fails
  // later must stop a running game, so the failure comes on the third line.
  struct FailingSink : record::RecordSink {
    int lines = 0;
    void Write(std::string_view) override {
      if (++lines == 3)
        throw record::RecordError("cannot write the record x: No space left on device");
    }
  } sink;
  EXPECT_THROW(PlayGame(setup, &sink), record::RecordError);
  std::ifstream pids(pid_path);
  int started = 0;
  for (pid_t pid; pids >> pid; ++started) EXPECT_FALSE(Alive(pid)) << pid;
  EXPECT_EQ(started, 2);
  std::filesystem::remove(pid_path);

  try {
    record::RecordFile full("/dev/full");
    full.Write("{}");
    ADD_FAILURE() << "a write to /dev/full succeeded";
  } catch (const record::RecordError& e) {
    EXPECT_NE(std::string(e.what()).find("/dev/full: No space left on device"), std::string::npos)
        << e.what();
  }
}

// A player's tally lines: the latest value of each of its first eight
// names, in the result, the record's result line (which the record reader
// takes) and the scoreboard; a player that reports none shows none, and a
// game where nobody reports has no tallies in its record.
TEST(MatchTallies, TheLatestValueOfEachNameReachesTheResult) {
  const Game game = Play("tallier", "good");
  ASSERT_FALSE(game.result.failed.has_value()) << game.result.detail;
  int shots_a = 0;
  for (const auto& line : Lines(game, "shot")) shots_a += line["team"] == "A";
  ASSERT_GE(shots_a, 16);  // the tallier played every end
  std::map<std::string, int64_t> expected = {{"shots", shots_a}};
  for (int k = 1; k <= 7; ++k) expected["name " + std::to_string(k)] = 1;
  EXPECT_EQ(game.result.tallies[0], expected);
  EXPECT_TRUE(game.result.tallies[1].empty());

  const nlohmann::json& result = game.record.back();
  ASSERT_EQ(result["type"], "result");
  EXPECT_EQ(result["tallies"]["A"], nlohmann::json(expected)) << result.dump();
  EXPECT_EQ(result["tallies"]["B"], nlohmann::json::object()) << result.dump();
  EXPECT_EQ(game.record.front()["format"], record::kRecordFormat);
  std::vector<std::string> lines;
  for (const auto& line : game.record) lines.push_back(line.dump());
  EXPECT_NO_THROW(record::ReadRecord(lines));

  const std::string board = FormatScoreboard(game.result, {"tallier", "good"});
  EXPECT_NE(board.find("\nA tallier reported: name 1 1, name 2 1, name 3 1, name 4 1, name 5 1, "
                       "name 6 1, name 7 1, shots " +
                       std::to_string(shots_a) + "\nResult: "),
            std::string::npos)
      << board;
  EXPECT_EQ(board.find("good reported"), std::string::npos) << board;

  const Game quiet = Play("good", "good");
  ASSERT_FALSE(quiet.result.failed.has_value()) << quiet.result.detail;
  EXPECT_FALSE(quiet.record.back().contains("tallies")) << quiet.record.back().dump();
  EXPECT_EQ(FormatScoreboard(quiet.result, {"good", "good"}).find("reported"), std::string::npos);
}

TEST(ProtocolMessages, PositionRoundTripsEveryFloat) {
  GameState state{};
  state.stones[0] = {2.375f, 4.88f};
  state.stones[15] = {0.1f, 1e-7f};
  std::istringstream in(protocol::Position(state));
  std::string command;
  in >> command;
  EXPECT_EQ(command, "POSITION");
  for (const StonePosition& s : state.stones) {
    float x, y;
    in >> x >> y;
    EXPECT_EQ(x, s.x);
    EXPECT_EQ(y, s.y);
  }
  EXPECT_TRUE(in.eof() || (in >> command, in.fail()));
}

}  // namespace
}  // namespace match
