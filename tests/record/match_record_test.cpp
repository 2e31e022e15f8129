// A record's ends and result read back against the rules and each other: a
// result that its own ends contradict, and ends that no game can have, are
// refused naming the line, as a forged or damaged record must be.
#include "record/match_record.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace report {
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

}  // namespace
}  // namespace report
