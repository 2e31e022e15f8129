// Situations read from JSON: good lines become situations, every bad line is
// refused naming its field, and a file names the line at fault.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "record/situation_json.h"

namespace match {
namespace {

using Json = nlohmann::json;

// The last end, three stones thrown, A two down with the hammer.
Json Standard() {
  // Shot 3 means stones 0, 1 and 2 have been thrown; every later stone must stay at {0, 0}, since
  // placing one (stones[5] below) is refused as not thrown yet.
  Json stones = Json::array();
  for (int i = 0; i < rules::kStonesPerEnd; ++i) stones.push_back({0, 0});
  // Both stones sit on the sheet; the cases below move stone 1 to x 0.1 and stone 0 to y 12.0 to
  // get them refused.
  stones[0] = {2.4, 4.9};
  stones[1] = {2.0, 8.0};
  stones[2] = {0, 0};  // thrown, and out of play
  return {{"name", "down two"}, {"rules", "standard"},
          {"end", 9},           {"score", {{"A", 3}, {"B", 5}}},
          {"hammer", "A"},      {"clock_ms", {{"A", 60000}, {"B", 50000}}},
          {"shot", 3},          {"stones", stones}};
}

// Built on Standard, so only the rule set, the end and power_plays differ; shot 3 stays within the
// 2 to 11 that mixed doubles allows.
Json MixedDoubles() {
  Json line = Standard();
  line["rules"] = "mixed-doubles";
  line["end"] = 7;
  line["power_plays"] = {{"A", 0}, {"B", 1}};
  return line;
}

TEST(Situation, GoodLinesAreReadAndWrittenBackAlike) {
  for (const Json& line : {Standard(), MixedDoubles()}) {
    std::string error;
    // The 10 is the game's ends, which bounds the end: with 8 ends, end 8 is refused as not from 0
    // to 7.
    const auto s = record::SituationFromJson(line, 10, error);
    ASSERT_TRUE(s.has_value()) << error;
    EXPECT_EQ(s->end, line["end"].get<int>());
    EXPECT_EQ(s->score, (std::array<int, 2>{3, 5}));
    EXPECT_EQ(s->hammer, rules::Team::kA);
    EXPECT_EQ(s->clock_ms, (std::array<int64_t, 2>{60000, 50000}));
    EXPECT_EQ(s->shot, 3);
    EXPECT_EQ(s->stones[0].x, 2.4f);
    EXPECT_EQ(s->stones[1].y, 8.0f);
    // Written back, it reads as the same situation.
    const auto again =
        record::SituationFromJson(Json::parse(record::SituationJson(*s).dump()), 10, error);
    ASSERT_TRUE(again.has_value()) << error;
    EXPECT_EQ(record::SituationJson(*again), record::SituationJson(*s));
  }
  std::string error;
  // Power plays are compared only for the mixed-doubles line, because a standard situation refuses
  // the field.
  EXPECT_EQ(record::SituationFromJson(MixedDoubles(), 10, error)->power_plays,
            (std::array<int, 2>{0, 1}));
}

TEST(Situation, BadLinesAreRefusedNamingTheField) {
  // `error` is only the start of the message, and `ends` is the game's length passed to the
  // reader, 10 unless a case says otherwise.
  struct Case {
    const char* what;
    std::function<void(Json&)> change;
    std::string error;  // its start
    int ends = 10;
  };
  // The score bound follows the end: at end 9, up to 72 (8 a finished end over 9 ends) is allowed,
  // so B's -1 is refused; at end 0 the bound is 0, so A's 3 is refused.
  const Case cases[] = {
      {"no end", [](Json& j) { j.erase("end"); }, "end: missing"},
      {"end past the game", [](Json& j) { j["end"] = 8; }, "end: not from 0 to 7", 8},
      {"end a fraction", [](Json& j) { j["end"] = 2.5; }, "end: not a whole number"},
      {"negative score", [](Json& j) { j["score"]["B"] = -1; }, "score.B: not from 0 to 72"},
      {"score beyond its ends", [](Json& j) { j["end"] = 0; }, "score.A: not from 0 to 0"},
      {"score without B", [](Json& j) { j["score"].erase("B"); }, "score: not an object"},
      {"hammer", [](Json& j) { j["hammer"] = "C"; }, "hammer: not A or B"},
      {"clock", [](Json& j) { j["clock_ms"]["A"] = 0; }, "clock_ms.A: not above 0"},
      {"shot past the last stone", [](Json& j) { j["shot"] = 16; }, "shot: out of range"},
      {"stone off the sheet",
       [](Json& j) {
         j["stones"][1] = {0.1, 6.0};
       },
       "stones[1]: off the sheet"},
      {"stone beyond the hog line",
       [](Json& j) {
         j["stones"][0] = {2.4, 12.0};
       },
       "stones[0]: off the sheet"},
      {"stone not yet thrown",
       [](Json& j) {
         j["stones"][5] = {2.4, 5.0};
       },
       "stones[5]: stone 5 is not thrown yet at shot 3"},
      {"fifteen stones", [](Json& j) { j["stones"].erase(15); }, "stones: not a list of 16"},
      {"a stone of text", [](Json& j) { j["stones"][3] = "x"; }, "stones[3]: not an [x, y] pair"},
      {"unknown rules", [](Json& j) { j["rules"] = "triples"; }, "rules: \"triples\""},
      {"unknown field", [](Json& j) { j["comment"] = "hi"; }, "comment: not a field"},
      {"power plays in a standard game",
       [](Json& j) {
         j["power_plays"] = {{"A", 1}, {"B", 1}};
       },
       "power_plays: not a field of a situation of the standard game"},
      {"mixed doubles without power plays",
       [](Json& j) {
         // Each change gets a fresh Standard line, so these cases replace it wholesale before
         // editing the mixed-doubles form.
         j = MixedDoubles();
         j.erase("power_plays");
       },
       "power_plays: missing"},
      {"mixed doubles shot before the delivered stones",
       [](Json& j) {
         j = MixedDoubles();
         j["shot"] = 1;
       },
       "shot: not from 2 to 11 under mixed-doubles"},
      {"two power plays",
       [](Json& j) {
         j = MixedDoubles();
         j["power_plays"]["B"] = 2;
       },
       "power_plays.B: not from 0 to 1"},
  };
  for (const Case& c : cases) {
    Json line = Standard();
    c.change(line);
    std::string error;
    EXPECT_FALSE(record::SituationFromJson(line, c.ends, error).has_value()) << c.what;
    // rfind from position 0 yields 0 only when the error begins with the expected text, so
    // whatever follows it is free.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.what << ": " << error;
  }
}

TEST(Situation, AFileNamesTheLineAtFaultAndRefusesOtherRules) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("situations_" + std::to_string(::getpid()) + ".jsonl");
  // Every call overwrites the same file and reads it for a 10-end game, leaving `error` set by the
  // last failing read.
  const auto read = [&](const std::string& text, rules::RuleSet rules, std::string& error) {
    std::ofstream(path) << text;
    return record::ReadSituations(path.string(), rules, 10, error);
  };
  std::string error;
  const std::string good = Standard().dump() + "\n";
  EXPECT_EQ(read(good + "\n" + good, rules::RuleSet::kStandard, error).size(), 2u) << error;
  Json bad = Standard();
  bad["shot"] = -1;
  const std::pair<std::string, std::string> cases[] = {
      {good + "not json\n", " line 2: "},
      {good + "\n" + bad.dump() + "\n", " line 3: shot: out of range"},
      {"", ": holds no situation"},
  };
  for (const auto& [text, said] : cases) {
    EXPECT_TRUE(read(text, rules::RuleSet::kStandard, error).empty());
    EXPECT_EQ(error.rfind(path.string() + said, 0), 0u) << error;
  }
  // A standard situation under mixed doubles, and the other way round.
  EXPECT_TRUE(read(good, rules::RuleSet::kMixedDoubles, error).empty());
  EXPECT_EQ(error, path.string() +
                       " line 1: rules: a situation of standard, but the game is of mixed-doubles");
  EXPECT_TRUE(read(MixedDoubles().dump() + "\n", rules::RuleSet::kStandard, error).empty());
  EXPECT_EQ(error, path.string() +
                       " line 1: rules: a situation of mixed-doubles, but the game is of standard");
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace match
