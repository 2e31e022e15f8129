// The seeds of a match's execution errors: by default from a secret that no
// player can find while the game goes (not in the record, not in the
// environment it inherits), written to the record and shown with the
// scoreboard when the game is over, however it ends; from a public seed
// with --seed, as they always were.
#include "seeds/secret.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "curlsim/simulator.h"
#include "record/match_record.h"
#include "seeds/shot_seed.h"
#include "tests/support/packet_process.h"

namespace {

const std::string kMatch = MATCH_PATH;
const std::string kMock = MOCK_PLAYER_PATH;
constexpr char kVariable[] = "CURLING_MATCH_SECRET";

using Environment = std::vector<std::pair<std::string, std::string>>;

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A folder of its own for each test's files, removed after it.
struct Folder {
  std::filesystem::path path;
  explicit Folder(const std::string& name)
      : path(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~Folder() { std::filesystem::remove_all(path); }
  std::string operator/(const std::string& name) const { return (path / name).string(); }
};

struct Played {
  packet::Finished finished;
  std::vector<std::string> lines;  // of the record
};

// curling-match with `args` and its record at `record`, players not
// isolated (the snooping player reads the record by its path).
Played Play(std::vector<std::string> args, const std::string& record,
            const Environment& environment = {}) {
  args.insert(args.begin(), kMatch);
  args.insert(args.end(), {"--isolation", "off", "--record", record});
  Played played;
  played.finished = packet::Run(args, {}, environment, 60.0);
  std::ifstream in(record);
  for (std::string line; std::getline(in, line);) played.lines.push_back(line);
  return played;
}

// The lines of one type.
std::vector<nlohmann::json> OfType(const std::vector<std::string>& lines, const std::string& type) {
  std::vector<nlohmann::json> found;
  for (const std::string& text : lines) {
    nlohmann::json line = nlohmann::json::parse(text);
    if (line["type"] == type) found.push_back(line);
  }
  return found;
}

ShotVelocity Velocity(const nlohmann::json& v) {
  return {v["vx"].get<float>(), v["vy"].get<float>(), v["curl"].get<uint8_t>()};
}

// A finished secret game's record: read back (which checks every seed of its
// secret line against its secret), its last two lines the secret and the
// result, and every shot played as its secret's seed makes the velocity
// sent. Its secret.
seeds::Secret ExpectSecretReproducesEveryShot(const Played& played) {
  const record::MatchRecord record = record::ReadRecord(played.lines);
  EXPECT_TRUE(record.finished);
  EXPECT_EQ(record.shot_seeds, seeds::Derivation::kSecret);
  EXPECT_TRUE(record.secret.has_value());
  if (!record.secret) return {};
  const size_t n = played.lines.size();
  EXPECT_EQ(nlohmann::json::parse(played.lines[n - 2])["type"], "secret");
  const std::vector<nlohmann::json> shots = OfType(played.lines, "shot");
  const nlohmann::json secret_line = nlohmann::json::parse(played.lines[n - 2]);
  EXPECT_EQ(secret_line["seeds"].size(), shots.size());
  const double noise = nlohmann::json::parse(played.lines[0])["options"]["noise"];
  for (size_t i = 0; i < shots.size(); ++i) {
    const uint32_t seed = seeds::SecretShotSeed(*record.secret, shots[i]["end"], shots[i]["shot"]);
    EXPECT_EQ(secret_line["seeds"][i], seed) << i;
    ShotVelocity played_velocity{};
    EXPECT_EQ(
        PerturbShot(Velocity(shots[i]["sent"]), static_cast<float>(noise), seed, &played_velocity),
        1);
    const ShotVelocity recorded = Velocity(shots[i]["played"]);
    EXPECT_EQ(played_velocity.vx, recorded.vx) << shots[i].dump();
    EXPECT_EQ(played_velocity.vy, recorded.vy) << shots[i].dump();
  }
  return *record.secret;
}

// What a snooping player found, cut at each "--- ": its environments, then
// the record at each of its turns and at the end.
std::vector<std::string> Findings(const std::string& path) {
  std::vector<std::string> parts;
  const std::string text = FileText(path);
  size_t from = 0;
  for (size_t at; (at = text.find("--- \n", from)) != std::string::npos; from = at + 5)
    parts.push_back(text.substr(from, at - from));
  parts.push_back(text.substr(from));
  return parts;
}

TEST(SecretSeeds, NoPlayerFindsTheSecretOrASeedWhileTheGameGoesHoweverItEnds) {
  // A game played out, one whose player B leaves at its third shot, and one
  // whose secret is handed over in the environment.
  const std::string handed = seeds::Hex(seeds::DrawSecret());
  struct Case {
    const char* name;
    std::string player_b;
    Environment environment;
    std::set<std::string> reasons;
  };
  const Case cases[] = {
      {"played out", "good", {}, {"score", "draw"}},
      {"a player gone mid-game", "exit_midway", {}, {"crash"}},
      {"handed over", "good", {{kVariable, handed}}, {"score", "draw"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Folder folder("secret_seeds");
    const std::string record = folder / "r.jsonl", found = folder / "found";
    const Played played = Play({"-a", kMock + " snoop " + record + " " + found, "-b",
                                kMock + " " + c.player_b, "--ends", "2"},
                               record, c.environment);
    ASSERT_EQ(played.finished.exit_code, 0) << played.finished.err;
    ASSERT_GE(played.lines.size(), 3u);
    const nlohmann::json match = nlohmann::json::parse(played.lines.front());
    EXPECT_EQ(match["format"], 5);
    EXPECT_EQ(match["options"]["shot_seeds"], "secret");
    EXPECT_FALSE(match["options"].contains("seed"));
    EXPECT_TRUE(c.reasons.contains(nlohmann::json::parse(played.lines.back())["reason"]))
        << played.lines.back();

    // Step 1. The secret reproduces every shot; a handed-over one is the game's.
    const std::string secret = seeds::Hex(ExpectSecretReproducesEveryShot(played));
    EXPECT_EQ(secret == handed, !c.environment.empty());

    // Step 2. What the player found: its environment and its referee's,
    // then the record at every turn and at GAMEOVER (which a failed game
    // sends to the player that stayed), none with the secret or a seed.
    const std::vector<std::string> findings = Findings(found);
    const size_t turns = (OfType(played.lines, "shot").size() + 1) / 2;
    ASSERT_EQ(findings.size(), 1 + turns + 1) << FileText(found);
    EXPECT_NE(findings[0].find("PATH="), std::string::npos) << findings[0];
    EXPECT_EQ(findings[0].find(std::string(kVariable) + "=" + secret), std::string::npos);
    for (size_t i = 1; i < findings.size(); ++i) {
      EXPECT_NE(findings[i].find("\"type\":\"match\""), std::string::npos) << i;
      EXPECT_EQ(findings[i].find("seed\""), std::string::npos) << i << findings[i];
      EXPECT_EQ(findings[i].find("\"type\":\"secret\""), std::string::npos) << i;
    }
    EXPECT_EQ(FileText(found).find(secret), std::string::npos);

    // Step 3. The console says the seeds are secret at the start, and shows
    // the secret after the result.
    const std::string& out = played.finished.out;
    EXPECT_NE(out.find("seed: secret, shown when the game ends"), std::string::npos) << out;
    EXPECT_GT(out.find("Secret: " + secret), out.find("Result: ")) << out;
    EXPECT_NE(out.find("Secret: " + secret), std::string::npos) << out;
  }
}

TEST(SecretSeeds, EachGameDrawsItsOwnAndAHandedOverSecretPlaysTheSameGame) {
  const Folder folder("secret_draws");
  const std::vector<std::string> args = {"-a", kMock + " good", "-b", kMock + " hitter", "--ends",
                                         "1"};
  const Played first = Play(args, folder / "1.jsonl");
  const Played second = Play(args, folder / "2.jsonl");
  const std::string secret = seeds::Hex(ExpectSecretReproducesEveryShot(first));
  EXPECT_NE(secret, seeds::Hex(ExpectSecretReproducesEveryShot(second)));
  EXPECT_NE(OfType(first.lines, "secret")[0]["seeds"], OfType(second.lines, "secret")[0]["seeds"]);
  // The first game's secret, handed over: its seeds and its shots again.
  const Played again = Play(args, folder / "3.jsonl", {{kVariable, secret}});
  EXPECT_EQ(OfType(again.lines, "secret"), OfType(first.lines, "secret"));
  const std::vector<nlohmann::json> shots = OfType(first.lines, "shot");
  const std::vector<nlohmann::json> shots_again = OfType(again.lines, "shot");
  ASSERT_EQ(shots.size(), shots_again.size());
  for (size_t i = 0; i < shots.size(); ++i) EXPECT_EQ(shots[i]["played"], shots_again[i]["played"]);
}

TEST(PublicSeed, GivesEveryShotTheSeedItAlwaysGaveAndNoSecret) {
  const Folder folder("public_seed");
  const Played played =
      Play({"-a", kMock + " good", "-b", kMock + " good", "--seed", "1", "--ends", "1"},
           folder / "r.jsonl");
  ASSERT_EQ(played.finished.exit_code, 0) << played.finished.err;
  const nlohmann::json options = nlohmann::json::parse(played.lines.front())["options"];
  EXPECT_EQ(options["shot_seeds"], "public");
  EXPECT_EQ(options["seed"], 1);
  EXPECT_TRUE(OfType(played.lines, "secret").empty());
  const std::vector<nlohmann::json> shots = OfType(played.lines, "shot");
  ASSERT_GE(shots.size(), 16u);
  // The first shot's seed as every record before secrets had it.
  EXPECT_EQ(shots[0]["seed"], 1153489756u);
  for (const nlohmann::json& shot : shots)
    EXPECT_EQ(shot["seed"], seeds::ShotSeed(1, 1, shot["end"], shot["shot"])) << shot.dump();
  EXPECT_NO_THROW(record::ReadRecord(played.lines));
  EXPECT_NE(played.finished.out.find("public seed 1"), std::string::npos);
  EXPECT_EQ(played.finished.out.find("Secret"), std::string::npos);
  // Its help says what a known seed gives away.
  const packet::Finished help = packet::Run({kMatch, "--help"}, {});
  EXPECT_NE(help.out.find("anyone who knows the seed"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("never for competitions"), std::string::npos) << help.out;
}

TEST(SecretSeeds, AHandedOverSecretMustBeOneAndComesWithoutSeed) {
  const std::string good = seeds::Hex(seeds::DrawSecret());
  struct Case {
    std::vector<std::string> args;
    std::string value;
    const char* message;
  };
  const Case cases[] = {
      {{}, good.substr(1), "CURLING_MATCH_SECRET is not a secret: 32 hex digits"},
      {{}, good + "0", "CURLING_MATCH_SECRET is not a secret"},
      {{}, "g" + good.substr(1), "CURLING_MATCH_SECRET is not a secret"},
      {{"--seed", "3"}, good, "--seed and a secret handed over in CURLING_MATCH_SECRET"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {kMatch, "--ends", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const packet::Finished f = packet::Run(args, {}, {{kVariable, c.value}});
    EXPECT_EQ(f.exit_code, 2) << c.message;
    EXPECT_NE(f.err.find(c.message), std::string::npos) << f.err;
    EXPECT_TRUE(f.out.empty()) << f.out;
  }
}

}  // namespace
