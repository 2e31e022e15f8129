// A record's ends and result read back against the rules and each other: a
// result that its own ends contradict, and ends that no game can have, are
// refused naming the line, as a forged or damaged record must be.
#include "record/match_record.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "seeds/seeding.h"

namespace record {
namespace {

using Json = nlohmann::json;

// A two-end game of `rules` without its shots (the reader does not need
// them to check ends): B scores 2 in the first end, A 1 in the second; B
// wins 2-1.
Json TwoEnds(const std::string& rules = "standard") {
  const auto end = [](int number, int a, int b, int total_a, int total_b) {
    return Json{{"type", "end"},
                {"end", number},
                {"hammer", "B"},
                {"next_hammer", "A"},
                {"points", {{"A", a}, {"B", b}}},
                {"totals", {{"A", total_a}, {"B", total_b}}},
                {"clock_ms", {{"A", 1000}, {"B", 1000}}}};
  };
  Json lines = Json::array({
      {{"type", "match"},
       {"format", 4},
       {"players", {{"A", "a"}, {"B", "b"}}},
       {"names", {{"A", "a"}, {"B", "b"}}},
       {"options",
        {{"ends", 2},
         {"time_ms", 456000},
         {"noise", 0.145},
         {"shot_seeds", "public"},
         {"seed", 1},
         {"rules", rules}}}},
      end(0, 0, 2, 0, 2),
      end(1, 1, 0, 1, 2),
      {{"type", "result"},
       {"winner", "B"},
       {"reason", "score"},
       {"score", {{"A", 1}, {"B", 2}}},
       {"points", {{"A", {0, 1}}, {"B", {2, 0}}}},
       {"time_ms", {{"A", 10}, {"B", 20}}}},
  });
  if (rules == "mixed-doubles")
    for (Json& line : lines)
      if (line["type"] == "end") {
        line.erase("next_hammer");
        line["next_decider"] = "A";
      }
  return lines;
}

std::vector<std::string> Texts(const Json& lines) {
  std::vector<std::string> texts;
  for (const Json& line : lines) texts.push_back(line.dump());
  return texts;
}

// What ReadRecord refuses the lines with; "" when it reads them.
std::string Refusal(const Json& lines) {
  try {
    ReadRecord(Texts(lines));
    return "";
  } catch (const NotARecord& e) {
    return e.what();
  }
}

// A third end: the extra end of a game tied 2-2 after two ends, won by A.
void TiedThenExtraEnd(Json& lines) {
  lines[2]["points"] = {{"A", 2}, {"B", 0}};
  lines[2]["totals"] = {{"A", 2}, {"B", 2}};
  Json extra = lines[2];
  extra["end"] = 2;
  extra["points"] = {{"A", 1}, {"B", 0}};
  extra["totals"] = {{"A", 3}, {"B", 2}};
  lines.insert(lines.begin() + 3, extra);  // before the result
  lines[4]["winner"] = "A";
  lines[4]["score"] = {{"A", 3}, {"B", 2}};
  lines[4]["points"] = {{"A", {0, 2, 1}}, {"B", {2, 0, 0}}};
}

TEST(MatchRecord, AResultItsOwnEndsContradictIsRefusedNamingTheLine) {
  struct Case {
    const char* name;
    std::function<void(Json&)> change;
    const char* wrong;  // "" for a record that reads
  };
  const Case cases[] = {
      {"as written", [](Json&) {}, ""},
      {"a tie after the last end, then an extra end", TiedThenExtraEnd, ""},
      {"A wins 99-0 over ends that add up to 1-2",
       [](Json& l) {
         l[3]["winner"] = "A";
         l[3]["score"] = {{"A", 99}, {"B", 0}};
       },
       "line 4: \"score\" 99-0 is not what the ends add up to, 1-2"},
      {"the loser named winner", [](Json& l) { l[3]["winner"] = "A"; },
       "line 4: \"winner\" A and \"reason\" score disagree with the score 1-2"},
      {"a draw on unequal points",
       [](Json& l) {
         l[3]["winner"] = "none";
         l[3]["reason"] = "draw";
       },
       "line 4: \"winner\" none and \"reason\" draw disagree with the score 1-2"},
      {"result points other than the end lines'",
       [](Json& l) {
         l[3]["points"]["A"] = {1, 0};
       },
       "line 4: \"points\" of A are not the ones of the end lines"},
      {"an end missing from the result", [](Json& l) { l[3]["points"]["A"] = {0}; },
       "line 4: \"points\" of A are not the ones of the end lines"},
      {"a start score without a situation",
       [](Json& l) {
         l[3]["start_score"] = {{"A", 0}, {"B", 5}};
       },
       "line 4: \"start_score\" of B is 5, the situation's 0"},
      {"nine points in an end of eight stones a team",
       [](Json& l) {
         l[1]["points"]["B"] = 9;
         l[1]["totals"]["B"] = 9;
       },
       "line 2: \"B\" is not a whole number from 0 to 8"},
      {"both teams scoring in one end",
       [](Json& l) {
         l[1]["points"]["A"] = 1;
         l[1]["totals"]["A"] = 1;
       },
       "line 2: end 1 gives points to both teams (1-2): only one team scores in an end"},
      {"end totals that are not the sum of the ends",
       [](Json& l) {
         l[2]["totals"] = {{"A", 5}, {"B", 2}};
       },
       "line 3: \"totals\" 5-2 are not the ends' 1-2"},
      {"an end line out of order", [](Json& l) { l[2]["end"] = 0; },
       "line 3: an end line for end 1 where end 2 is next"},
      {"an end beyond the game's ends after a score that is not tied",
       [](Json& l) {
         Json extra = l[2];
         extra["end"] = 2;
         extra["points"] = {{"A", 0}, {"B", 0}};
         l.insert(l.begin() + 3, extra);
       },
       "line 4: end 3 is beyond the game's 2 ends, after a score of 1-2: an extra end follows a "
       "tie only, and the rules stop at 10 ends"},
  };
  for (const Case& c : cases) {
    Json lines = TwoEnds();
    c.change(lines);
    EXPECT_EQ(Refusal(lines), c.wrong) << c.name;
  }
}

TEST(MatchRecord, AnEndOfMixedDoublesGivesATeamItsSixStonesAtMost) {
  struct Case {
    int points;
    const char* wrong;
  };
  const Case cases[] = {
      {6, ""},
      {7, "line 2: \"B\" is not a whole number from 0 to 6"},
  };
  for (const Case& c : cases) {
    Json lines = TwoEnds("mixed-doubles");
    lines[1]["points"]["B"] = c.points;
    lines[1]["totals"]["B"] = c.points;
    lines[2]["totals"]["B"] = c.points;
    lines[3]["score"]["B"] = c.points;
    lines[3]["points"]["B"] = {c.points, 0};
    EXPECT_EQ(Refusal(lines), c.wrong) << c.points;
  }
}

// The first shot of the first end, by A, before the first end line.
void OneShot(Json& lines, const Json& seed) {
  Json stones = Json::array();
  for (int i = 0; i < 16; ++i) stones.push_back({i == 0 ? 2.5 : 0.0, i == 0 ? 5.0 : 0.0});
  Json shot = {{"type", "shot"},
               {"end", 0},
               {"shot", 0},
               {"team", "A"},
               {"sent", {{"vx", 0.25}, {"vy", -2.5}, {"curl", 1}}},
               {"played", {{"vx", 0.5}, {"vy", -2.0}, {"curl", 1}}},
               {"void", false},
               {"time_ms", 1234},
               {"stones", stones}};
  if (!seed.is_null()) shot["seed"] = seed;
  lines.insert(lines.begin() + 1, shot);
}

TEST(MatchRecord, WhatTheLinesSayIsReadTyped) {
  // Format 4, public seeds: the shot's seed is the one its game seed gives.
  Json lines = TwoEnds();
  OneShot(lines, seeds::Seeding::FromSeed(1).ShotSeedOf(0, 0));
  lines[0]["players"] = {{"A", "/bin/a --fast"}, {"B", "/bin/b"}};
  lines[4]["shots"] = {{"A", 1}, {"B", 0}};
  lines[4]["tallies"] = {{"A", {{"safety stops", 2}}}, {"B", Json::object()}};
  const MatchRecord record = ReadRecord(Texts(lines));
  EXPECT_EQ(record.format, 4);
  EXPECT_EQ(record.names, (std::array<std::string, 2>{"a", "b"}));
  EXPECT_EQ(record.commands, (std::array<std::string, 2>{"/bin/a --fast", "/bin/b"}));
  EXPECT_EQ(record.options.ends, 2);
  EXPECT_EQ(record.options.time_ms, 456000);
  EXPECT_EQ(record.options.noise, 0.145);
  EXPECT_EQ(record.options.seed, 1u);
  ASSERT_EQ(record.shots.size(), 1u);
  const RecordedShot& shot = record.shots[0];
  EXPECT_EQ(shot.line, 2);
  EXPECT_EQ(shot.team, rules::Team::kA);
  EXPECT_EQ(shot.sent.vx, 0.25f);
  EXPECT_EQ(shot.sent.vy, -2.5f);
  EXPECT_EQ(shot.played.vy, -2.0f);
  EXPECT_EQ(shot.seed, seeds::Seeding::FromSeed(1).ShotSeedOf(0, 0));
  EXPECT_EQ(shot.time_ms, 1234);
  ASSERT_EQ(record.ends.size(), 2u);
  EXPECT_EQ(record.ends[1].line, 4);
  EXPECT_EQ(record.ends[1].end, 1);
  EXPECT_EQ(record.ends[1].next, rules::Team::kA);
  EXPECT_EQ(record.ends[1].points, (std::array<int, 2>{1, 0}));
  EXPECT_EQ(record.ends[1].totals, (std::array<int64_t, 2>{1, 2}));
  EXPECT_EQ(record.ends[1].clock_ms, (std::array<int64_t, 2>{1000, 1000}));
  ASSERT_TRUE(record.result);
  EXPECT_EQ(record.result->winner, 1);
  EXPECT_EQ(record.result->score, (std::array<int, 2>{1, 2}));
  EXPECT_EQ(record.result->points[1], (std::vector<int>{2, 0}));
  EXPECT_EQ(record.result->time_ms, (std::array<int64_t, 2>{10, 20}));
  EXPECT_EQ(record.result->shots, (std::array<int, 2>{1, 0}));
  EXPECT_EQ(record.result->tallies[0].at("safety stops"), 2);
  EXPECT_TRUE(record.placements.empty());

  // Format 1: no format, the command lines for names, a seed of the
  // shot's own, and no stones thrown in the result.
  Json old = TwoEnds();
  OneShot(old, 77);
  for (const char* key : {"format", "names"}) old[0].erase(key);
  old[0]["options"].erase("shot_seeds");
  old[0]["options"].erase("rules");
  const MatchRecord format_1 = ReadRecord(Texts(old));
  EXPECT_EQ(format_1.format, 1);
  EXPECT_EQ(format_1.names, format_1.commands);
  EXPECT_EQ(format_1.shots.at(0).seed, 77u);
  EXPECT_EQ(format_1.options.seed, 1u);
  EXPECT_FALSE(format_1.result->shots);

  // A secret game gives no seed in its options or on its shot lines.
  Json secret = TwoEnds();
  secret[0]["options"]["shot_seeds"] = "secret";
  secret[0]["options"].erase("seed");
  secret.erase(secret.end() - 1);  // cut short: no secret line, no result
  const MatchRecord cut = ReadRecord(Texts(secret));
  EXPECT_FALSE(cut.options.seed);
  EXPECT_FALSE(cut.result);
}

TEST(MatchRecord, AResultOfNumbersNoGameHasIsRefusedNamingTheLine) {
  // Every reader of result lines reads these as a game's: in an int.
  Json lines = TwoEnds();
  lines[3]["shots"] = {{"A", 8}, {"B", int64_t{3'000'000'000}}};
  EXPECT_EQ(Refusal(lines), "line 4: \"shots\" of B is not a whole number from 0 to 2147483647");
}

}  // namespace
}  // namespace record
