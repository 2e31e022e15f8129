/*
 * Reads a game's analysis from JSON Lines and then checks it against a match record. ReadAnalysis
 * takes the header on the first line, shot lines after it and a summary that must come last, and
 * type-checks each line's fields through the Check helpers. Those helpers turn any JSON error into
 * a BadAnalysis carrying the line number, through Fail. CheckAnalysisOf needs an analysis that
 * ReadAnalysis accepted, because it reads the header's "format" and each shot's end, shot and team
 * with at().
 */
#include "report/game_analysis.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "record/bounded_json.h"
#include "record/record_digest.h"
#include "rules/rule_set.h"
#include "rules/rules.h"

namespace report {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// A shot line whose mark is any other string is refused.
constexpr std::array<std::string_view, 4> kMarks = {"good", "inaccuracy", "mistake", "blunder"};

[[noreturn]] void Fail(int line, const std::string& problem) {
  throw BadAnalysis("line " + std::to_string(line) + ": " + problem);
}

// The fields of a shot line that the page shows, each of its type.
void CheckShotLine(const Json& line, int number) {
  // Each at() or get<>() throws a JSON exception on a missing key or a wrong type; the catch below
  // turns that into a failure of this line.
  try {
    (void)line.at("end").get<int>();
    (void)line.at("shot").get<int>();
    (void)line.at("team").get<std::string>();
    for (const char* worth : {"before", "sent", "after", "loss"}) {
      (void)line.at(worth).at("win").get<double>();
      (void)line.at(worth).at("points").get<double>();
    }
    const Json& best = line.at("best");
    const Json& velocity = best.at("velocity");
    (void)velocity.at("vx").get<float>();
    (void)velocity.at("vy").get<float>();
    // A curl of 2, for example, fails here.
    if (velocity.at("curl").get<int>() != 0 && velocity.at("curl").get<int>() != 1)
      Fail(number, "a curl is 0 or 1");
    // A kind is only required when the best shot is not the one sent.
    if (!best.at("sent").get<bool>()) (void)best.at("kind").get<std::string>();
    const std::string mark = line.at("mark").get<std::string>();
    if (std::find(kMarks.begin(), kMarks.end(), mark) == kMarks.end())
      Fail(number, "unknown mark \"" + mark + "\"");
  } catch (const nlohmann::json::exception& e) {
    // BadAnalysis is not a JSON exception, so the curl and mark failures thrown inside the try
    // pass this catch unchanged.
    Fail(number, std::string("not a shot's analysis: ") + e.what());
  }
}

// The header's fields that the page shows (the players and the thresholds),
// and from format 2 the digest of its record.
void CheckHeader(const Json& line, int format) {
  try {
    for (const char* team : {"A", "B"}) (void)line.at("players").at(team).get<std::string>();
    // A format 1 header without a digest still passes.
    if (format >= 2) (void)line.at("record_digest").get<std::string>();
    for (const char* mark : {"inaccuracy", "mistake", "blunder"})
      (void)line.at("thresholds").at(mark).get<double>();
  } catch (const nlohmann::json::exception& e) {
    Fail(1, std::string("not an analysis's header: ") + e.what());
  }
}

// Each player's summary, as the page shows it.
void CheckSummary(const Json& line, int number) {
  try {
    for (const char* team : {"A", "B"}) {
      const Json& player = line.at("players").at(team);
      (void)player.at("player").get<std::string>();
      for (const char* mean : {"mean_loss_win", "mean_loss_points"})
        (void)player.at(mean).get<double>();
      for (const char* count : {"shots", "inaccuracies", "mistakes", "blunders"})
        (void)player.at(count).get<int>();
    }
  } catch (const nlohmann::json::exception& e) {
    Fail(number, std::string("not an analysis's summary: ") + e.what());
  }
}

}  // namespace

GameAnalysis ReadAnalysis(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw BadAnalysis("cannot read it");
  GameAnalysis analysis;
  std::string text;
  size_t bytes = 0;
  int number = 0;
  while (std::getline(file, text)) {
    // Step 1. A JSON object with a type, in a file no larger than a record.
    ++number;
    // The +1 counts the newline that getline drops. The limit allows one byte more, so a file of
    // exactly kMaxRecordBytes whose last line has no newline is not refused.
    bytes += text.size() + 1;
    if (bytes > record::kMaxRecordBytes + 1)
      throw BadAnalysis("larger than " + std::to_string(record::kMaxRecordBytes) + " bytes");
    std::string problem;
    std::optional<Json> line = record::ParseBoundedLine<Json>(text, problem);
    if (!line) Fail(number, problem);
    if (!line->is_object() || !line->contains("type")) Fail(number, "a line without a type");
    const Json& type = line->at("type");
    // Step 2. The header first, then shots, then the summary last.
    if (number == 1) {
      // A missing format reads as 0, which is below the oldest readable format, so the header is
      // refused.
      const int format = line->value("format", 0);
      if (type != "analysis" || format < kOldestReadableAnalysisFormat ||
          format > kNewestReadableAnalysisFormat)
        Fail(number, "not the header of a game's analysis of format " +
                         std::to_string(kOldestReadableAnalysisFormat) + " to " +
                         std::to_string(kNewestReadableAnalysisFormat));
      CheckHeader(*line, format);
      analysis.header = std::move(*line);
    } else if (!analysis.summary.is_null()) {
      Fail(number, "a line after the summary");
    } else if (type == "shot") {
      CheckShotLine(*line, number);
      analysis.shots.push_back(std::move(*line));
    } else if (type == "summary") {
      CheckSummary(*line, number);
      analysis.summary = std::move(*line);
    } else {
      Fail(number, "unknown line type " + type.dump());
    }
  }
  // bad() tells a failed read apart from the end of the file that stops the loop.
  if (file.bad()) throw BadAnalysis("cannot read it");
  if (number == 0) throw BadAnalysis("it is empty");
  // A file of only a header and shots has no summary and is refused.
  if (analysis.summary.is_null()) throw BadAnalysis("it has no summary line");
  return analysis;
}

void CheckAnalysisOf(const GameAnalysis& analysis, const record::MatchRecord& record,
                     const std::string& record_path) {
  const auto refuse = [](const std::string& what) {
    throw BadAnalysis("the analysis of another record: " + what);
  };
  // Step 1. The header: the record's file, players and rules.
  const Json& header = analysis.header;
  // A header without "record" gives an empty name, which cannot match a real record path.
  const std::string analysed = header.value("record", std::string());
  std::error_code error;
  // When the named file still exists, the filesystem decides whether both paths are one file.
  // Otherwise only the file names are compared, so "/old/game.jsonl" matches "runs/game.jsonl".
  // The error_code overloads report errors without throwing.
  const bool same_file = fs::exists(analysed, error)
                             ? fs::equivalent(analysed, record_path, error)
                             : fs::path(analysed).filename() == fs::path(record_path).filename();
  if (!same_file) refuse("it analysed " + analysed + ", not " + record_path);
  // ReadAnalysis only accepts formats 1 and 2, so format 2 is checked by digest and format 1 by
  // its players.
  if (header.at("format").get<int>() >= 2) {
    const std::string digest = record::RecordDigest(record);
    if (header.at("record_digest") != digest)
      refuse("it analysed a record of other shots or options (its digest " +
             header.at("record_digest").get<std::string>() + ", this record's " + digest + ")");
  } else {
    // Format 1 named the players as the record's names, or before format 3
    // of the record as their command lines.
    const auto both = [](const std::array<std::string, 2>& of) {
      return Json{{"A", of[0]}, {"B", of[1]}};
    };
    const Json& players = header.at("players");
    // The players may match either the record's commands or its names.
    if (players != both(record.commands) && players != both(record.names))
      refuse("its players are " + players.dump() + ", the record's " + both(record.names).dump());
  }
  const std::string rules = rules::RuleSetName(record.rules);
  if (header.value("rules", std::string()) != rules)
    refuse("its rules are " + header.value("rules", std::string()) + ", the record's " + rules);
  // Step 2. The shots, one for one.
  const auto words = [](int end, int shot, const std::string& team) {
    // The stored end and shot are zero-based; the words count from 1.
    return "end " + std::to_string(end + 1) + " shot " + std::to_string(shot + 1) + " by " + team;
  };
  // The loop runs to the longer list, so either side ending early is reported. With 10 analysed
  // shots and 12 recorded, i reaches 10 and the analysis is refused as stopping before shot 11.
  for (size_t i = 0; i < std::max(analysis.shots.size(), record.shots.size()); ++i) {
    if (i >= analysis.shots.size())
      refuse("it stops before the record's shot " + std::to_string(i + 1));
    const Json& line = analysis.shots[i];
    const std::string theirs = words(line.at("end").get<int>(), line.at("shot").get<int>(),
                                     line.at("team").get<std::string>());
    // The analysis's shot words are built first so that this message can name its extra shot.
    if (i >= record.shots.size()) refuse("it has " + theirs + " after the record's last shot");
    const record::RecordedShot& shot = record.shots[i];
    const std::string ours =
        words(shot.end, shot.shot, std::string(1, rules::TeamLetter(shot.team)));
    // Shots are compared by their words, so the end, the shot number and the team letter must all
    // agree.
    if (theirs != ours)
      refuse("its shot " + std::to_string(i + 1) + " is " + theirs + ", the record's " + ours);
  }
}

}  // namespace report
