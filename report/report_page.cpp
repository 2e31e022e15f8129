#include "report/report_page.h"

#include <cassert>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <utility>

#include "protocol/messages.h"
#include "report/page_template.h"
#include "report/path_samples.h"
#include "report/report_assets.h"
#include "rules/game.h"
#include "rules/mixed_doubles.h"
#include "rules/rule_set.h"
#include "rules/rules.h"
#include "rules/sheet.h"

namespace report {
namespace {

// Metres to the millimetre, seconds to the millisecond: the page draws and
// animates, it does not compute. A value too large for thousandths (the
// time of a shot played far beyond any speed of play) is written in full.
// (Written by hand: every point and event of the motion is one.)
void AppendFixed(std::string& out, double value) {
  assert(std::isfinite(value));
  if (!(std::fabs(value) < 1e15)) {
    out += nlohmann::json(value).dump();
    return;
  }
  const long long thousandths = std::llround(value * 1000.0);
  const unsigned long long magnitude =
      static_cast<unsigned long long>(thousandths < 0 ? -thousandths : thousandths);
  if (thousandths < 0) out += '-';
  out += std::to_string(magnitude / 1000);
  const unsigned fraction = static_cast<unsigned>(magnitude % 1000);
  out += '.';
  out += static_cast<char>('0' + fraction / 100);
  out += static_cast<char>('0' + fraction / 10 % 10);
  out += static_cast<char>('0' + fraction % 10);
}

void AppendPoint(std::string& out, StonePosition p) {
  AppendFixed(out, p.x);
  out += ',';
  AppendFixed(out, p.y);
}

// A path's kept samples (report/path_samples.h), its points from frame
// `first` of a shot timed by `clock`.
void AppendPathSamples(std::string& out, const std::vector<StonePosition>& points, int first,
                       const FrameClock& clock) {
  AppendSamples(out, KeptSamples(points, clock.Times(first, points.size())));
}

// A time as the page computes with it: the float's value in full.
void AppendTime(std::string& out, float seconds) {
  out += nlohmann::json(static_cast<double>(seconds)).dump();
}

// When a shot's frames are, as the fields "interval", "frames" and
// "duration" of an object.
void AppendClock(std::string& out, const FrameClock& clock) {
  out += "\"interval\":";
  AppendTime(out, clock.interval);
  out += ",\"frames\":" + std::to_string(clock.count) + ",\"duration\":";
  AppendTime(out, clock.duration);
}

// A thrown stone's path: its frames' times, its kept samples from its first
// frame, where it ends, and whether it left play; null when there is none.
void AppendThrownPath(std::string& out, const std::optional<ThrownPath>& thrown) {
  if (!thrown) {
    out += "null";
    return;
  }
  const ThrownPath& path = *thrown;
  out += '{';
  AppendClock(out, path.clock);
  out += ",\"first\":" + std::to_string(path.first_frame) + ",\"samples\":";
  AppendPathSamples(out, path.points, path.first_frame, path.clock);
  out += ",\"end\":[";
  AppendPoint(out, path.end);
  out += path.removed ? "],\"removed\":true}" : "],\"removed\":false}";
}

// The motion of every shot, written by hand to keep it small: of a ten-end
// game's some 40 000 frames of moving stones, the page keeps the few that it
// cannot interpolate.
std::string MotionJson(const std::vector<ShotMotion>& motions,
                       const std::vector<std::optional<ThrownPath>>& intended) {
  assert(intended.size() == motions.size());
  std::string out;
  out.reserve(motions.size() * 4096);
  out += "{\"shots\":[";
  for (size_t s = 0; s < motions.size(); ++s) {
    const ShotMotion& m = motions[s];
    if (s > 0) out += ',';
    out += "{\"result\":" + std::to_string(m.library_result);
    out += ',';
    AppendClock(out, m.clock);
    out += ",\"tracks\":[";
    for (size_t t = 0; t < m.tracks.size(); ++t) {
      const StoneTrack& track = m.tracks[t];
      if (t > 0) out += ',';
      out += "{\"stone\":" + std::to_string(track.stone);
      out += ",\"first\":" + std::to_string(track.first_frame) + ",\"samples\":";
      AppendPathSamples(out, track.points, track.first_frame, m.clock);
      out += ",\"removed\":";
      if (track.removed) {
        out += '[';
        AppendPoint(out, track.removed_at);
        out += ']';
      } else {
        out += "null";
      }
      out += '}';
    }
    out += "],\"events\":[";
    for (size_t e = 0; e < m.events.size(); ++e) {
      const MotionEvent& ev = m.events[e];
      if (e > 0) out += ',';
      out += '[';
      AppendFixed(out, ev.time);
      out += ',' + std::to_string(ev.kind) + ',' + std::to_string(ev.stone) + ',' +
             std::to_string(ev.other) + ',';
      AppendPoint(out, {ev.x, ev.y});
      out += ']';
    }
    // Differences in full precision: they may be a fraction of a millimetre.
    nlohmann::json differences = nlohmann::json::array();
    for (const StoneDifference& d : m.differences)
      differences.push_back({{"stone", d.stone},
                             {"replayed", {d.replayed.x, d.replayed.y}},
                             {"recorded", {d.recorded.x, d.recorded.y}}});
    out += "],\"differences\":" + differences.dump() + ",\"intended\":";
    AppendThrownPath(out, intended[s]);
    out += '}';
  }
  out += "]}";
  return out;
}

// The sheet as rules/sheet.h has it, for the page to draw.
std::string GeometryJson() {
  const nlohmann::ordered_json geometry = {
      {"width", rules::sheet::kWidth},
      {"tee", {rules::sheet::kTeeX, rules::sheet::kTeeY}},
      {"rings", rules::sheet::kRingRadii},
      {"stone_radius", rules::sheet::kStoneRadius},
      {"far_hog_line", rules::sheet::kFarHogLine},
      {"back_line", rules::sheet::kBackLine},
  };
  return geometry.dump();
}

// The words and numbers the page shares with the record and the library:
// the reasons a game ends and what each says to people, the kinds of motion
// events, the stones of an end and which of them are delivered under the
// game's rules, and the placements of mixed doubles by the record's words.
std::string TermsJson(rules::RuleSet rules) {
  using rules::mixed_doubles::Choice;
  nlohmann::ordered_json reasons = nlohmann::ordered_json::object();
  for (const rules::Ending e : rules::kEveryEnding)
    reasons[rules::EndingName(e)] = rules::EndingWords(e);
  const auto word = [](Choice c) { return std::string(protocol::PlacementWord(c)); };
  const auto side = [](int s) { return std::string(protocol::SideWord(s)); };
  const nlohmann::ordered_json terms = {
      {"reasons", reasons},
      {"events", {{"collision", MOTION_COLLISION}, {"removal", MOTION_REMOVAL}}},
      {"stones_per_end", rules::kStonesPerEnd},
      {"sample_digits", kSampleDigits},
      {"first_delivered", rules::FirstDeliveredStone(rules)},
      {"last_delivered", rules::LastDeliveredStone(rules)},
      {"placements",
       {{word(Choice::kHouse), "house"},
        {word(Choice::kGuard), "guard"},
        {word(Choice::kPowerPlay), "power play"}}},
      // A power play's side as the sign of its offset in x.
      {"sides", {{side(-1), -1}, {side(1), 1}}},
  };
  return terms.dump();
}

// The analysis as read, and the path of each shot's best where it is not
// the shot sent, thrown with no error (null where it is the shot sent, or
// where the library refuses the velocity).
std::string AnalysisJson(const record::MatchRecord& record, const GameAnalysis& analysis) {
  assert(analysis.shots.size() == record.shots.size());
  std::string best = "[";
  for (size_t i = 0; i < record.shots.size(); ++i) {
    if (i > 0) best += ',';
    const nlohmann::ordered_json& line = analysis.shots[i].at("best");
    if (line.at("sent").get<bool>()) {
      best += "null";
      continue;
    }
    const nlohmann::ordered_json& v = line.at("velocity");
    AppendThrownPath(
        best, ErrorFreePath(record.shots[i], {v.at("vx").get<float>(), v.at("vy").get<float>(),
                                              static_cast<uint8_t>(v.at("curl").get<int>())}));
  }
  best += ']';
  const auto dump = [](const nlohmann::ordered_json& json) {
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  };
  return "{\"header\":" + dump(analysis.header) + ",\"shots\":" + dump(analysis.shots) +
         ",\"summary\":" + dump(analysis.summary) + ",\"best\":" + best + '}';
}

// The page, with the analysis block when there is one.
std::string Page(const record::MatchRecord& record, const std::string& analysis_json) {
  const std::string title = record.names[0] + " against " + record.names[1] + ": match report";
  const std::string record_json =
      record.lines.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  std::string data;
  AppendDataBlock(data, "record", record_json);
  AppendDataBlock(data, "motion", MotionJson(ReplayShots(record.shots), IntendedPaths(record)));
  AppendDataBlock(data, "geometry", GeometryJson());
  AppendDataBlock(data, "terms", TermsJson(record.rules));
  if (!analysis_json.empty()) AppendDataBlock(data, "analysis", analysis_json);
  return Fill(assets::kPageHtml, {{"title", HtmlText(title)},
                                  {"style", assets::kPageCss},
                                  {"data", data},
                                  {"script", assets::kPageJs}});
}

}  // namespace

std::string ReportPage(const record::MatchRecord& record) { return Page(record, ""); }

std::string ReportPage(const record::MatchRecord& record, const GameAnalysis& analysis) {
  return Page(record, AnalysisJson(record, analysis));
}

void WriteReportFile(const std::string& page, const std::string& path) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (file) file.write(page.data(), static_cast<std::streamsize>(page.size()));
  if (file) file.close();
  if (!file) throw ReportError("cannot write the report " + path + ": " + std::strerror(errno));
}

}  // namespace report
