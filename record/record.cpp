/*
 * Builds each kind of record line as an ordered JSON object and writes finished lines to a file
 * through a raw descriptor. The line builders only assemble JSON, and an ordered object keeps keys
 * in insertion order, so the order of the statements here fixes each line's field order. A caller
 * turns a built line into text with LineText and hands it to RecordFile::Write, which appends a
 * newline and loops until every byte has gone to the system. Write, Close and the destructor share
 * one descriptor; Close marks it closed before closing, so it is never closed twice.
 */
#include "record/record.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/version.h"
#include "protocol/messages.h"
#include "record/situation_json.h"
#include "rules/rules.h"

namespace record {
namespace {

// A one-character string, the form every team field of a line takes.
std::string Letter(rules::Team team) { return std::string(1, rules::TeamLetter(team)); }

nlohmann::ordered_json Velocity(const ShotVelocity& v) {
  return {{"vx", v.vx}, {"vy", v.vy}, {"curl", v.curl}};
}

// The sixteen positions, [x, y] each, as the float32 values of the state.
nlohmann::ordered_json Stones(const GameState& state) {
  nlohmann::ordered_json stones = nlohmann::ordered_json::array();
  for (const StonePosition& s : state.stones) stones.push_back({s.x, s.y});
  return stones;
}

// Keys "A" then "B", from index 0 and index 1.
template <typename T>
nlohmann::ordered_json PerTeam(const std::array<T, 2>& values) {
  return {{"A", values[0]}, {"B", values[1]}};
}

// For example, "cannot write the record game.jsonl: " followed by the system's text for the error
// number.
std::string Failure(const std::string& path, const char* what, int error) {
  return "cannot " + std::string(what) + " the record " + path + ": " + std::strerror(error);
}

}  // namespace

RecordFile::RecordFile(std::string path, bool append) : path_(std::move(path)) {
  // O_CLOEXEC keeps the descriptor out of programs this process later runs with exec. Without
  // append the file is cut to empty, and mode 0644 applies only when the file is created.
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0644);
  if (fd_ < 0) throw RecordError(Failure(path_, "write", errno));
}

// Errors from closing are lost here; only Close reports them.
RecordFile::~RecordFile() {
  if (fd_ >= 0) ::close(fd_);
}

void RecordFile::Write(std::string_view line) {
  // The line and its end go in one buffer, so a single write can carry both and no line is left
  // without its newline by a separate call.
  std::string text(line);
  text += '\n';
  size_t done = 0;
  while (done < text.size()) {
    // A write may take fewer bytes than asked: for a 120-byte text, 64 then 56, with done marking
    // where the next call resumes.
    const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A return of zero counts as EIO, so a write that makes no progress throws instead of looping
    // for ever.
    if (n <= 0) throw RecordError(Failure(path_, "write", n < 0 ? errno : EIO));
    done += static_cast<size_t>(n);
  }
}

void RecordFile::Close() {
  // The descriptor is cleared before closing, so even a failed close leaves nothing for the
  // destructor or a second Close, which then does nothing.
  const int fd = fd_;
  fd_ = -1;
  if (fd >= 0 && ::close(fd) != 0) throw RecordError(Failure(path_, "close", errno));
}

nlohmann::ordered_json MatchLine(const options::GameSetup& setup) {
  const options::GameOptions& o = setup.options;
  const seeds::Derivation derivation = o.seeding.derivation();
  nlohmann::ordered_json options = {
      {"ends", o.ends},
      {"time_ms", rules::InitialClockMs(o.rules, o.time_seconds, o.ends)},
      {"noise", o.noise},
      {"shot_seeds", seeds::DerivationName(derivation)}};
  // Only a public game shows its seed; a secret game's seeds appear only in its secret line once
  // it is over. "rules" is inserted after it, so it always comes last in the options.
  if (derivation == seeds::Derivation::kPublic) options["seed"] = o.seeding.seed();
  options["rules"] = rules::RuleSetName(o.rules);
  nlohmann::ordered_json line = {{"type", "match"},
                                 {"format", kRecordFormat},
                                 {"version", cli::ProgramVersion("curling-match")},
                                 {"players",
                                  {{"A", protocol::ShowBytes(setup.players[0].command_line)},
                                   {"B", protocol::ShowBytes(setup.players[1].command_line)}}},
                                 {"names",
                                  {{"A", protocol::ShowBytes(rules::ShownName(setup.players[0]))},
                                   {"B", protocol::ShowBytes(rules::ShownName(setup.players[1]))}}},
                                 {"options", options}};
  // Absent for a game that starts from the first stone of the first end.
  if (setup.start) line["start"] = SituationJson(*setup.start);
  return line;
}

nlohmann::ordered_json PlacementLine(const PlacementRecord& p) {
  const bool power_play = p.placement.choice == rules::mixed_doubles::Choice::kPowerPlay;
  return {{"type", "placement"},
          {"end", p.end},
          {"decider", Letter(p.decider)},
          {"placement", protocol::PlacementWord(p.placement.choice)},
          {"side", power_play ? nlohmann::ordered_json(protocol::SideWord(p.placement.side))
                              : nlohmann::ordered_json(nullptr)},
          {"hammer", Letter(p.hammer)},
          {"time_ms", p.time_ms},
          {"power_plays", PerTeam(p.power_plays)},
          {"stones", Stones(p.opening)}};
}

nlohmann::ordered_json ShotLine(const ShotRecord& s) {
  nlohmann::ordered_json line = {{"type", "shot"},
                                 {"end", s.end},
                                 {"shot", s.shot},
                                 {"team", Letter(s.team)},
                                 {"sent", Velocity(s.sent)}};
  // Present only for a shot that carries its seed, and placed between "sent" and "played" by
  // insertion order.
  if (s.seed) line["seed"] = *s.seed;
  line["played"] = Velocity(s.played);
  line["void"] = s.void_shot;
  line["time_ms"] = s.time_ms;
  line["stones"] = Stones(s.after);
  return line;
}

nlohmann::ordered_json EndLine(const EndRecord& e) {
  return {
      {"type", "end"},
      {"end", e.end},
      {"hammer", Letter(e.hammer)},
      {"points", PerTeam(e.points)},
      {"totals", PerTeam(e.totals)},
      {e.rules == rules::RuleSet::kMixedDoubles ? "next_decider" : "next_hammer", Letter(e.next)},
      {"clock_ms", PerTeam(e.clock_ms)}};
}

nlohmann::ordered_json SecretLine(const seeds::Secret& secret,
                                  const std::vector<uint32_t>& shot_seeds) {
  return {{"type", "secret"}, {"secret", seeds::Hex(secret)}, {"seeds", shot_seeds}};
}

nlohmann::ordered_json ResultLine(const rules::GameResult& r) {
  nlohmann::ordered_json line = {{"type", "result"},
                                 {"winner", r.winner ? Letter(*r.winner) : std::string("none")},
                                 {"reason", rules::EndingName(r.ending)},
                                 {"score", PerTeam(r.totals)},
                                 {"points", PerTeam(r.points)},
                                 {"time_ms", PerTeam(r.time_used_ms)},
                                 {"shots", PerTeam(r.shots)}};
  // Left out when both starting scores are zero; "failed", "detail" and "tallies" are likewise
  // written only when set, while "isolated" is always written.
  if (r.start_score != std::array<int, 2>{}) line["start_score"] = PerTeam(r.start_score);
  if (r.failed) line["failed"] = Letter(*r.failed);
  if (!r.detail.empty()) line["detail"] = r.detail;
  if (!r.tallies[0].empty() || !r.tallies[1].empty()) line["tallies"] = PerTeam(r.tallies);
  line["isolated"] = r.isolated;
  return line;
}

std::string LineText(const nlohmann::ordered_json& line) {
  // Replace, never throw: a text that slipped past ShowBytes must not cost
  // the record its line.
  return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace record
