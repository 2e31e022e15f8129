// The baseline players: their shared protocol loop, and the built programs
// as the referee runs them, in whole games against the bundled player.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "kit/protocol_loop.h"
#include "protocol/messages.h"
#include "tests/support/packet_process.h"

namespace baselines {
namespace {

const std::string kMatch = MATCH_PATH;
const std::string kPlayer = PLAYER_PATH;
const std::string kDraw = BASELINE_DRAW_PATH;
const std::string kRandom = BASELINE_RANDOM_PATH;
const std::string kGreedy = BASELINE_GREEDY_PATH;

TEST(ProtocolLoop, KeepsThePositionAndAnswersGo) {
  GameState seen{};
  int asked = 0;
  const kit::ChooseShot choose = [&](const GameState& state) {
    seen = state;
    ++asked;
    return ShotVelocity{0.0839806f, -2.19939013f, 1};
  };
  GameState state{};
  std::string position = "POSITION";
  for (int i = 0; i < 16; ++i) position += " " + std::to_string(i) + ".5 " + std::to_string(i);
  // Whole messages that a value spoils: each would move a stone the checks below see.
  const std::string not_a_number = position.substr(0, position.rfind(' ')) + " nan";
  std::string too_many = "POSITION";
  for (int i = 0; i < 33; ++i) too_many += " 9";

  struct Step {
    std::string message;
    std::optional<std::string> reply;
    bool game_over;
  };
  const Step steps[] = {
      {"ISREADY", "READYOK", false},
      {"ISREADY\r\n", "READYOK", false},  // typed in a terminal
      {"NEWGAME", std::nullopt, false},
      {position, std::nullopt, false},
      {"SETSTATE 7 3 9 1\n", std::nullopt, false},
      // Malformed or incomplete: ignored, the state stays.
      {"SETSTATE 16 3 9 1", std::nullopt, false},
      {"SETSTATE 5 x 9 1", std::nullopt, false},
      {"POSITION 1 2 3", std::nullopt, false},
      {not_a_number, std::nullopt, false},
      {too_many, std::nullopt, false},
      {"SETSTATE 5 3 9 1 0", std::nullopt, false},
      {"HELLO", std::nullopt, false},
      {"GO 120000 118000", "BESTSHOT 0.0839805976 -2.19939017 1", false},
      {"SCORE -2", std::nullopt, false},
      {"TOTALSCORE 3 5", std::nullopt, false},
      {"GAMEOVER", std::nullopt, true},
  };
  for (const Step& step : steps) {
    const kit::Response r = kit::HandleMessage(state, step.message, choose);
    EXPECT_EQ(r.reply, step.reply) << step.message;
    EXPECT_EQ(r.game_over, step.game_over) << step.message;
  }
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(seen.shot_num, 7);
  EXPECT_EQ(seen.current_end, 3);
  EXPECT_EQ(seen.last_end, 9);
  EXPECT_EQ(seen.turn_flag, 1);
  EXPECT_EQ(seen.stones[0].x, 0.5f);
  EXPECT_EQ(seen.stones[15].x, 15.5f);
  EXPECT_EQ(seen.stones[15].y, 15.0f);
}

TEST(ProtocolLoop, AgreesToMixedDoublesOnlyWithAPlacement) {
  using rules::mixed_doubles::Choice;
  using rules::mixed_doubles::Placement;
  std::optional<kit::PlaceRequest> asked;
  rules::RuleSet rules_at_go = rules::RuleSet::kStandard;
  const kit::ChooseShotInGame choose = [&](const GameState&, const kit::TurnContext& context) {
    rules_at_go = context.rules;
    return ShotVelocity{0.1f, -2.2f, 1};
  };
  const kit::ChoosePlacement place = [&](const kit::PlaceRequest& request,
                                         const kit::TurnContext&) {
    asked = request;
    return Placement{Choice::kPowerPlay, 1};
  };
  struct Step {
    std::string message;
    std::optional<std::string> reply;
    bool unsupported;
  };
  // A player that places plays mixed doubles.
  const Step placing[] = {
      {"NEWGAME", std::nullopt, false},
      {"RULES mixed-doubles\n", "RULESOK", false},
      {"PLACE 3 1 0", "PLACEMENT powerplay +", false},
      {"PLACE 3 x 0", std::nullopt, false},  // malformed: ignored
      {"GO 1000 1000", "BESTSHOT 0.100000001 -2.20000005 1", false},
  };
  kit::Session session;
  for (const Step& step : placing) {
    const kit::Response r = kit::HandleMessage(session, step.message, choose, place);
    EXPECT_EQ(r.reply, step.reply) << step.message;
    EXPECT_EQ(r.unsupported_rules, step.unsupported) << step.message;
  }
  ASSERT_TRUE(asked.has_value());
  EXPECT_EQ(asked->end, 3);
  EXPECT_EQ(asked->own_power_plays, 1);
  EXPECT_EQ(asked->other_power_plays, 0);
  EXPECT_EQ(rules_at_go, rules::RuleSet::kMixedDoubles);
  // NEWGAME starts a game of the standard rules again.
  EXPECT_FALSE(kit::HandleMessage(session, "NEWGAME", choose, place).reply.has_value());
  EXPECT_EQ(session.context.rules, rules::RuleSet::kStandard);

  // A player that declares nothing plays the standard game only: it refuses
  // mixed doubles, and any rules it does not know; PLACE is not its message.
  for (const std::string message : {"RULES mixed-doubles", "RULES curling-on-mars", "RULES"}) {
    kit::Session standard_only;
    const kit::Response r = kit::HandleMessage(standard_only, message, choose);
    EXPECT_FALSE(r.reply.has_value()) << message;
    EXPECT_TRUE(r.unsupported_rules) << message;
  }
  kit::Session standard_only;
  EXPECT_FALSE(kit::HandleMessage(standard_only, "PLACE 0 1 1", choose).reply.has_value());
  EXPECT_EQ(kit::HandleMessage(standard_only, "RULES standard", choose).reply, "RULESOK");
  EXPECT_EQ(kit::TakeTheHouse({}, {}), (Placement{Choice::kHouse, 0}));
}

TEST(ProtocolLoop, BestShotReadsBackAsTheSameFloats) {
  for (const ShotVelocity v :
       {ShotVelocity{-0.0439547896f, -2.1096673f, 0}, ShotVelocity{1e-7f, -3.40282e+38f, 1},
        ShotVelocity{0.1f, -2.2f, 1}}) {
    const std::string text = protocol::BestShot(v);
    char* end = nullptr;
    const char* p = text.c_str() + std::string("BESTSHOT ").size();
    EXPECT_EQ(std::strtof(p, &end), v.vx) << text;
    EXPECT_EQ(std::strtof(end, &end), v.vy) << text;
    EXPECT_EQ(std::strtol(end, &end, 10), v.curl) << text;
    EXPECT_EQ(*end, '\0') << text;
  }
}

// The replies of a program to the messages of two shots of an end, which
// carry no line end: "READYOKBESTSHOT ...BESTSHOT ...".
std::string TwoShots(const std::vector<std::string>& argv) {
  std::string position = "POSITION";
  for (int i = 0; i < 16; ++i) position += i == 0 ? " 2.3 5.1" : " 0 0";
  const packet::Finished f =
      packet::Run(argv, {"ISREADY", "NEWGAME", position, "SETSTATE 1 0 9 1", "GO 1000 1000",
                         "SETSTATE 3 0 9 1", "GO 900 900", "GAMEOVER"});
  EXPECT_EQ(f.exit_code, 0) << f.err;
  return f.out;
}

TEST(BaselinePrograms, AnswerTheProtocol) {
  for (const std::string& program : {kDraw, kRandom, kGreedy}) {
    const std::string out = TwoShots({program});
    EXPECT_EQ(out.rfind("READYOKBESTSHOT ", 0), 0u) << program << ": " << out;
    EXPECT_EQ(out.find("BESTSHOT", 16), out.rfind("BESTSHOT")) << program << ": " << out;
  }
  // The draw alternates its curl from one of its stones to the next, and
  // aims a curl 0 at smaller x.
  const std::string draw = TwoShots({kDraw});
  const size_t second = draw.rfind("BESTSHOT");
  EXPECT_EQ(draw.substr(7, 10), "BESTSHOT -") << draw;
  EXPECT_EQ(draw[second - 1], '0') << draw;
  EXPECT_EQ(draw.substr(second, 10), "BESTSHOT 0") << draw;
  EXPECT_EQ(draw.back(), '1') << draw;
  // The same seed plays the same shots, another seed others.
  EXPECT_EQ(TwoShots({kRandom, "--seed", "7"}), TwoShots({kRandom, "--seed", "7"}));
  EXPECT_NE(TwoShots({kRandom, "--seed", "7"}), TwoShots({kRandom, "--seed", "8"}));
  EXPECT_EQ(TwoShots({kRandom}), TwoShots({kRandom, "--seed", "1"}));
  // Bad usage exits 2, with a message; --help exits 0.
  for (const std::vector<std::string>& argv : {std::vector<std::string>{kRandom, "--seed", "x"},
                                               {kRandom, "--seed", "-1"},
                                               {kGreedy, "--bogus"},
                                               {kDraw, "extra"}}) {
    const packet::Finished f = packet::Run(argv, {});
    EXPECT_EQ(f.exit_code, 2) << argv[1];
    EXPECT_FALSE(f.err.empty()) << argv[1];
  }
  EXPECT_EQ(packet::Run({kGreedy, "--help"}, {}).exit_code, 0);
}

TEST(BaselinePrograms, PlayWholeGamesAsAAndAsBAgainstTheBundledPlayer) {
  for (const std::string& baseline : {kDraw, kRandom, kRandom + " --seed 12", kGreedy}) {
    for (const char* seat : {"-a", "-b"}) {
      for (const char* seed : {"1", "2"}) {
        const std::string what = baseline + " " + seat + " seed " + seed;
        const packet::Finished f = packet::Run(
            {kMatch, seat, baseline, "--ends", "2", "--json", "--quiet", "--seed", seed}, {}, {},
            60.0);
        ASSERT_EQ(f.exit_code, 0) << what << ": " << f.err;
        const nlohmann::json result = nlohmann::json::parse(f.out);
        EXPECT_TRUE(result["reason"] == "score" || result["reason"] == "draw")
            << what << ": " << result.dump();
        EXPECT_FALSE(result.contains("failed")) << what << ": " << result.dump();
        EXPECT_GE(result["points"]["A"].size(), 2u) << what;
      }
    }
  }
  // Against each other: no failure either.
  const packet::Finished f =
      packet::Run({kMatch, kGreedy, kDraw, "--ends", "2", "--json", "--quiet"}, {}, {}, 60.0);
  ASSERT_EQ(f.exit_code, 0) << f.err;
  EXPECT_TRUE(nlohmann::json::parse(f.out)["reason"] == "score" ||
              nlohmann::json::parse(f.out)["reason"] == "draw")
      << f.out;
}

// Each pair of baselines plays a whole game of mixed doubles through the
// referee: eight ends of a placement and ten delivered stones, the house
// taken by every decider and no power play; the greedy baseline, which
// knows the modified free guard zone, never voids a shot on a sheet without
// error. The bundled player, which plays the standard game only, loses at
// once.
TEST(BaselinePrograms, PlayWholeGamesOfMixedDoubles) {
  const std::filesystem::path record =
      std::filesystem::temp_directory_path() / ("md_" + std::to_string(::getpid()) + ".jsonl");
  struct Case {
    std::string a, b;
    const char* noise;
  };
  const Case cases[] = {
      {kGreedy, kDraw, "0.145"},
      {kRandom, kGreedy, "0.145"},
      {kGreedy, kGreedy, "0"},
  };
  for (const Case& c : cases) {
    const std::string what = c.a + " vs " + c.b + " noise " + c.noise;
    const packet::Finished f =
        packet::Run({kMatch, c.a, c.b, "--rules", "mixed-doubles", "--noise", c.noise, "--json",
                     "--quiet", "--record", record.string()},
                    {}, {}, 60.0);
    ASSERT_EQ(f.exit_code, 0) << what << ": " << f.err;
    const nlohmann::json result = nlohmann::json::parse(f.out);
    EXPECT_TRUE(result["reason"] == "score" || result["reason"] == "draw") << what << f.out;
    const size_t ends = result["points"]["A"].size();
    EXPECT_GE(ends, 8u) << what;
    std::ifstream in(record);
    size_t placements = 0, shots = 0, greedy_voids = 0;
    for (std::string text; std::getline(in, text);) {
      const nlohmann::json line = nlohmann::json::parse(text);
      if (line["type"] == "placement") {
        ++placements;
        EXPECT_EQ(line["placement"], "house") << what << line.dump();
        EXPECT_EQ(line["hammer"], line["decider"]) << what << line.dump();
      } else if (line["type"] == "shot") {
        ++shots;
        const std::string& thrower = line["team"] == "A" ? c.a : c.b;
        greedy_voids += thrower == kGreedy && line["void"].get<bool>();
      }
    }
    EXPECT_EQ(placements, ends) << what;
    EXPECT_EQ(shots, 10 * ends) << what;
    if (std::string(c.noise) == "0") {
      EXPECT_EQ(greedy_voids, 0u) << what;
    }
  }
  std::filesystem::remove(record);

  const packet::Finished bundled = packet::Run(
      {kMatch, kPlayer, kDraw, "--rules", "mixed-doubles", "--json", "--quiet"}, {}, {}, 60.0);
  ASSERT_EQ(bundled.exit_code, 0) << bundled.err;
  const nlohmann::json result = nlohmann::json::parse(bundled.out);
  EXPECT_EQ(result["reason"], "unsupported rules");
  EXPECT_EQ(result["failed"], "A");
  EXPECT_EQ(result["winner"], "B");
}

}  // namespace
}  // namespace baselines
