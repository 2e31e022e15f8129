#include "tournament/tournament_page.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "record/match_record.h"
#include "report/page_template.h"
#include "report/report_page.h"
#include "tournament/options.h"
#include "tournament/rating_list.h"
#include "tournament/records_folder.h"
#include "tournament/results.h"
#include "tournament/results_reader.h"
#include "tournament/standings.h"
#include "tournament/tournament_assets.h"

namespace tournament {

namespace fs = std::filesystem;

namespace {

// "" when `record` is the record of `game` (its seed or secret, its players
// and its score agree with the results line), else what differs, in one
// line: a record left there by another run is never linked as this game's.
std::string WhyNotItsRecord(const record::MatchRecord& record, const GameOutcome& game,
                            const std::vector<Entrant>& entrants) {
  // Step 1. The players, by their names.
  const std::array<std::string, 2> names = {entrants.at(game.seat[0]).name,
                                            entrants.at(game.seat[1]).name};
  if (record.names != names) return "its record is of other players";
  // Step 2. The pair's secret (or, in older files, its public seed).
  if (const auto* secret = std::get_if<seeds::Secret>(&game.seed)) {
    if (record.secret != *secret) return "its record is of another secret";
  } else {
    if (record.shot_seeds != seeds::Derivation::kPublic ||
        record.options.seed != std::get<uint64_t>(game.seed))
      return "its record is of another seed";
  }
  // Step 3. The score of its result line.
  if (!record.result) return "its record has no result";
  if (record.result->score != game.score) return "its record has another score";
  return "";
}

}  // namespace

bool IsResultsFile(const std::string& path) {
  std::ifstream in(path);
  std::string first;
  if (!std::getline(in, first)) return false;
  const nlohmann::json header = nlohmann::json::parse(first, nullptr, false);
  return header.is_object() && header.value("type", "") == "tournament";
}

TournamentPageFiles TournamentPage(const std::string& results, const std::string& records,
                                   const std::string& page_path) {
  // Step 1. The results, read as the tournament reads them.
  const ResultsFile file = ReadResults(results);
  const Identity identity = IdentityFromHeader(file.header);
  const Schedule schedule =
      MakeSchedule(static_cast<int>(identity.entrants.size()), identity.gauntlet, identity.games);
  Standings standings(identity.entrants, schedule,
                      !identity.gauntlet && identity.entrants.size() > 2, ShardOf(file.header),
                      identity.rules);
  for (const auto& [key, game] : file.games) standings.Add(game);

  // Step 2. Its table, with the test's LLR over every complete pair (the
  // page does not know where the run stopped), and its rating list.
  std::optional<tournament::stats::SprtResult> sprt;
  if (!identity.sprt.empty()) {
    std::string error;
    if (const auto parameters = ParseSprt(identity.sprt, error)) {
      sprt = tournament::stats::Sprt(standings.CompletePairs(), *parameters);
      sprt->decision = tournament::stats::SprtDecision::kNone;
      sprt->in_order = false;
    }
  }
  nlohmann::ordered_json data;
  data["header"] = file.header;
  data["table"] = standings.Json(sprt);
  RatingListSettings rating_settings;
  rating_settings.files = {results};
  try {
    data["ratings"] = RatingListJson(rating_settings);
  } catch (const std::exception& e) {
    data["ratings"] = nullptr;
    data["ratings_refused"] = e.what();
  }

  // Step 3. The games in schedule order, each with its report when its
  // record was kept, written beside the record.
  TournamentPageFiles out;
  const fs::path page_folder = fs::absolute(page_path).parent_path();
  data["games"] = nlohmann::ordered_json::array();
  for (const auto& [key, game] : file.games) {
    nlohmann::ordered_json line = GameLine(game, identity.entrants);
    line["number"] = schedule.GameNumber(key);
    const fs::path record = fs::path(records) / RecordFileName(key);
    if (!records.empty() && fs::is_regular_file(record)) {
      fs::path report = record;
      report.replace_extension(".html");
      try {
        const record::MatchRecord read = record::ReadRecord(record::RecordLines(record.string()));
        if (const std::string why = WhyNotItsRecord(read, game, identity.entrants); !why.empty()) {
          line["no_report"] = why;
          ++out.foreign_records;
        } else {
          report::WriteReportFile(report::ReportPage(read), report.string());
          line["report"] = fs::relative(fs::absolute(report), page_folder).generic_string();
          ++out.game_reports;
        }
      } catch (const record::NotARecord&) {
        line["no_report"] = "its record is not a record";
        ++out.unreadable_records;  // listed without a link
      }
    }
    if (NotPlayed(game)) line["not_played"] = true;
    data["games"].push_back(line);
  }
  std::sort(data["games"].begin(), data["games"].end(),
            [](const auto& a, const auto& b) { return a["number"] < b["number"]; });

  // Step 4. The page.
  std::string blocks;
  report::AppendDataBlock(
      blocks, "tournament",
      data.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
  std::string title = "Tournament:";
  for (const Entrant& e : identity.entrants) title += " " + e.name;
  out.page = report::Fill(assets::kTournamentHtml, {{"title", report::HtmlText(title)},
                                                    {"style", assets::kTournamentCss},
                                                    {"data", blocks},
                                                    {"script", assets::kTournamentJs}});
  return out;
}

}  // namespace tournament
