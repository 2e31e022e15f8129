/*
 * Runs one match as a single Game: Play writes the "match" record line, starts both players, plays
 * every end and writes the "result" line. The ISREADY/READYOK handshake and NEWGAME come first,
 * then the ends. Each shot is a POSITION, SETSTATE and GO exchange answered by BESTSHOT, after
 * which the clock is charged, the velocity perturbed, the stones simulated and the shot recorded.
 * Any failure goes through Fail, which fills result_ and returns false, and that false runs
 * straight back up to Play. result_, clocks_ and players_ are shared by all the steps, and Close
 * always runs before the result line, so the players are told the score and reaped whatever
 * happened.
 */
#include "referee/match.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "referee/player_process.h"
#include "sim/simulator.h"

namespace referee {
namespace {

constexpr auto kExitGrace = std::chrono::seconds(5);
constexpr const char* kVersion = "curling-match 0.1.0";

// Every message built here is a short, fixed command with a few numbers, so a 128-byte stack
// buffer is used instead of growing a string.
std::string Format(const char* format, auto... values) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, format, values...);
  return buffer;
}

int64_t MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Parses "BESTSHOT vx vy curl" (already checked for its form).
bool ParseVelocity(const std::string& reply, ShotVelocity& velocity) {
  char* end = nullptr;
  // Skips the 9 characters of "BESTSHOT "; strtof and strtol skip the spaces between the numbers
  // themselves.
  const char* text = reply.c_str() + 9;
  velocity.vx = std::strtof(text, &end);
  if (end == text) return false;
  text = end;
  velocity.vy = std::strtof(text, &end);
  if (end == text) return false;
  text = end;
  const long curl = std::strtol(text, &end, 10);
  // The curl must be exactly 0 or 1; any other integer makes the whole reply illegal.
  if (end == text || (curl != 0 && curl != 1)) return false;
  velocity.curl = static_cast<uint8_t>(curl);
  return true;
}

class Game {
 public:
  Game(const MatchOptions& options, RecordWriter& record,
       const std::function<void(const EndProgress&)>& on_end)
      : options_(options), record_(record), on_end_(on_end) {}

  // The winner and ending are set from the totals only when both Start and PlayEnds return true;
  // on any failure Fail has already set winner, ending and detail. The "result" line is written
  // after Close, so the record ends even when a player crashed.
  MatchResult Play() {
    result_.first_hammer = Team::kB;
    record_.Write({{"type", "match"},
                   {"version", kVersion},
                   {"players", {{"A", options_.player_names[0]}, {"B", options_.player_names[1]}}},
                   {"options",
                    {{"ends", options_.ends},
                     {"time_ms", InitialClockMs(options_.time_seconds, options_.ends)},
                     {"noise", options_.noise},
                     {"seed", options_.seed}}}});
    if (Start() && PlayEnds()) {
      const int a = result_.totals[0], b = result_.totals[1];
      result_.ending = a == b ? Ending::kDraw : Ending::kScore;
      if (a != b) result_.winner = a > b ? Team::kA : Team::kB;
    }
    Close();
    nlohmann::ordered_json line = {
        {"type", "result"},
        {"winner",
         result_.winner ? std::string(1, TeamLetter(*result_.winner)) : std::string("none")},
        {"reason", EndingName(result_.ending)},
        {"score", {{"A", result_.totals[0]}, {"B", result_.totals[1]}}}};
    if (result_.failed) line["failed"] = std::string(1, TeamLetter(*result_.failed));
    if (!result_.detail.empty()) line["detail"] = result_.detail;
    record_.Write(line);
    return result_;
  }

 private:
  // Loses the game for `team`; returns false so that callers stop.
  bool Fail(Team team, Ending ending, const std::string& detail) {
    result_.failed = team;
    result_.winner = Other(team);
    result_.ending = ending;
    result_.detail = std::string("player ") + TeamLetter(team) + ": " + detail;
    return false;
  }

  // A player that went quiet: crashed (it has exited) or only closed its output.
  bool Gone(Team team, const std::string& when) {
    // Waits up to 500 ms for the process to exit: an exit status or signal means kCrash, and a
    // process still alive after that means it only closed its output (kDisconnect).
    if (auto exit = players_[Index(team)].Exited(std::chrono::milliseconds(500)))
      return Fail(team, Ending::kCrash, exit->Describe() + " " + when);
    return Fail(team, Ending::kDisconnect, "closed its output " + when);
  }

  static int Index(Team t) { return static_cast<int>(t); }

  bool Start() {
    // Both processes are started before either handshake, so a program that cannot start fails its
    // team before the other player is questioned.
    for (Team team : {Team::kA, Team::kB}) {
      std::string error;
      if (!players_[Index(team)].Start(options_.players[Index(team)], error))
        return Fail(team, Ending::kCrash, "could not start: " + error);
    }
    // The handshakes run one after the other, A first, and each gets its own full ready_timeout
    // from the moment of its ISREADY.
    for (Team team : {Team::kA, Team::kB}) {
      PlayerProcess& player = players_[Index(team)];
      if (!player.Send("ISREADY")) return Gone(team, "before ISREADY");
      std::string reply;
      switch (player.ReadReadyOk(Clock::now() + options_.ready_timeout, reply)) {
        case PlayerProcess::Wait::kReply:
          break;
        case PlayerProcess::Wait::kTimeout:
          return Fail(team, Ending::kNoAnswer,
                      "no READYOK to ISREADY within " +
                          std::to_string(options_.ready_timeout.count()) + " ms");
        case PlayerProcess::Wait::kClosed:
          return Gone(team, "after ISREADY");
        case PlayerProcess::Wait::kIllegal:
          return Fail(team, Ending::kIllegalReply, "answered ISREADY with \"" + reply + "\"");
      }
    }
    for (Team team : {Team::kA, Team::kB})
      if (!players_[Index(team)].Send("NEWGAME")) return Gone(team, "at NEWGAME");
    return true;
  }

  // Both clocks start from the same initial amount. The loop runs the planned ends, then keeps
  // adding ends while NeedsExtraEnd says the totals call for one.
  bool PlayEnds() {
    const auto start = Clock::now();
    clocks_[0] = clocks_[1] = InitialClockMs(options_.time_seconds, options_.ends);
    Team hammer = result_.first_hammer;
    int last_end = options_.ends - 1;
    for (int end = 0;
         end < options_.ends || NeedsExtraEnd(result_.totals[0], result_.totals[1], end); ++end) {
      // An extra end moves last_end to itself, so SETSTATE tells the players it is the final end,
      // and gives each team kExtraEndClockMs more.
      if (end >= options_.ends) {  // an extra end
        last_end = end;
        clocks_[0] += kExtraEndClockMs;
        clocks_[1] += kExtraEndClockMs;
      }
      GameState state{};
      state.current_end = end;
      state.last_end = last_end;
      // All stones of the end are thrown in order; the first failed shot stops the game.
      for (int shot = 0; shot < kStonesPerEnd; ++shot)
        if (!PlayShot(state, hammer, end, shot)) return false;

      const EndScore score = ScoreEnd(state, hammer);
      std::array<int, 2> points{};
      if (score.scorer) points[Index(*score.scorer)] = score.points;
      for (int t = 0; t < 2; ++t) {
        result_.points[t].push_back(points[t]);
        result_.totals[t] += points[t];
      }
      // Each team is told its own margin for the end: if A scores 2, A gets "SCORE 2" and B "SCORE
      // -2"; a blank end gives both "SCORE 0".
      for (Team team : {Team::kA, Team::kB}) {
        const int mine = points[Index(team)] - points[Index(Other(team))];
        if (!players_[Index(team)].Send("SCORE " + std::to_string(mine)))
          return Gone(team, "at SCORE");
      }
      const Team next_hammer = HammerAfter(hammer, score);
      record_.Write({{"type", "end"},
                     {"end", end},
                     {"hammer", std::string(1, TeamLetter(hammer))},
                     {"points", {{"A", points[0]}, {"B", points[1]}}},
                     {"totals", {{"A", result_.totals[0]}, {"B", result_.totals[1]}}},
                     {"next_hammer", std::string(1, TeamLetter(next_hammer))},
                     {"clock_ms", {{"A", clocks_[0]}, {"B", clocks_[1]}}}});
      hammer = next_hammer;
      // ends_planned grows with extra ends: the first extra end of a 10-end game reports end 10 of
      // 11.
      if (on_end_) {
        on_end_({end, std::max(options_.ends, end + 1), points, result_.totals,
                 std::chrono::duration<double>(Clock::now() - start).count()});
      }
    }
    return true;
  }

  bool PlayShot(GameState& state, Team hammer, int end, int shot) {
    // ThrowerOf picks the team for this shot number from who has the hammer.
    const Team team = ThrowerOf(shot, hammer);
    PlayerProcess& player = players_[Index(team)];
    state.shot_num = shot;
    // The last number is 1 when the thrower has the hammer, 0 otherwise.
    const std::string setstate = Format("SETSTATE %d %d %d %d", shot, state.current_end,
                                        state.last_end, team == hammer ? 1 : 0);
    // The player reads its times as 32-bit integers.
    const auto as_int32 = [](int64_t ms) {
      return static_cast<long long>(std::clamp<int64_t>(ms, 0, INT32_MAX));
    };
    // GO carries the non-hammer team's clock first, then the hammer team's, whoever throws.
    const std::string go = Format("GO %lld %lld", as_int32(clocks_[Index(Other(hammer))]),
                                  as_int32(clocks_[Index(hammer)]));
    if (!player.Send(PositionMessage(state)) || !player.Send(setstate))
      return Gone(team, "before GO");

    // The clock runs from the moment "GO" is written until the reply is read.
    const auto sent = Clock::now();
    if (!player.Send(go)) return Gone(team, "at GO");
    std::string reply;
    const auto wait =
        player.ReadBestShot(sent + std::chrono::milliseconds(clocks_[Index(team)]), reply);
    // The time used is charged even when the game is lost here. A reply read just after the clock
    // runs out still forfeits: with 1500 ms left and 1600 ms used, the clock drops to -100.
    const int64_t used = MillisecondsSince(sent);
    clocks_[Index(team)] -= used;
    if (wait == PlayerProcess::Wait::kTimeout || clocks_[Index(team)] < 0)
      return Fail(team, Ending::kTimeForfeit,
                  Format("out of time at end %d shot %d (used %lld ms)", end, shot,
                         static_cast<long long>(used)));
    // The checks run in order time, closed, form, finiteness, so a player that runs out of time is
    // scored as a forfeit even if it also closed its output.
    if (wait == PlayerProcess::Wait::kClosed)
      return Gone(team, Format("at end %d shot %d", end, shot));
    ShotVelocity sent_velocity{};
    if (wait == PlayerProcess::Wait::kIllegal || !ParseVelocity(reply, sent_velocity))
      return Fail(team, Ending::kIllegalReply, "sent \"" + reply + "\"");
    // Words such as "nan" or "inf" pass the form check and parse here, so they are caught as
    // kNonFiniteVelocity rather than as an illegal reply.
    if (!std::isfinite(sent_velocity.vx) || !std::isfinite(sent_velocity.vy))
      return Fail(team, Ending::kNonFiniteVelocity, "sent \"" + reply + "\"");

    // The shot actually played carries the execution error; it is recorded,
    // and played exactly, so that the record replays without a generator.
    const uint32_t seed = ShotSeed(options_.seed, 1, end, shot);
    ShotVelocity played = sent_velocity;
    PerturbShot(sent_velocity, static_cast<float>(options_.noise), seed, &played);
    const GameState before = state;
    Simulation(&state, played, 0.0f, 0, -1);
    // A shot that breaks the free guard zone rule is voided: the state becomes VoidedShot of the
    // positions before and after it, and the record marks it.
    const bool void_shot = BreaksFreeGuardZone(before, state);
    if (void_shot) state = VoidedShot(before, state);

    record_.Write({{"type", "shot"},
                   {"end", end},
                   {"shot", shot},
                   {"team", std::string(1, TeamLetter(team))},
                   {"sent", VelocityJson(sent_velocity)},
                   {"seed", seed},
                   {"played", VelocityJson(played)},
                   {"void", void_shot},
                   {"time_ms", used},
                   {"stones", StonesJson(state)}});
    return true;
  }

  // Players that were never started or were already finished (pid not positive) are skipped. The
  // team that failed gets neither TOTALSCORE nor GAMEOVER.
  void Close() {
    for (Team team : {Team::kA, Team::kB}) {
      PlayerProcess& player = players_[Index(team)];
      if (player.pid() <= 0) continue;
      // Each TOTALSCORE gives that team's own total first, then the other's.
      if (result_.failed != team) {
        player.Send(Format("TOTALSCORE %d %d", result_.totals[Index(team)],
                           result_.totals[Index(Other(team))]));
        player.Send("GAMEOVER");
      }
    }
    // Both get their grace period at the same time.
    const auto deadline = Clock::now() + kExitGrace;
    for (Team team : {Team::kA, Team::kB}) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      // The failed team is killed at once. The others share one deadline: if A takes 3 s to exit,
      // B has the 2 s that remain of kExitGrace.
      players_[Index(team)].Finish(result_.failed == team
                                       ? std::chrono::milliseconds(0)
                                       : std::max(left, std::chrono::milliseconds(0)));
    }
  }

  const MatchOptions& options_;
  RecordWriter& record_;
  // Held by reference, so the callback given to PlayMatch must outlive the Game, which it does
  // inside PlayMatch.
  const std::function<void(const EndProgress&)>& on_end_;
  std::array<PlayerProcess, 2> players_;
  // Milliseconds of thinking time left per team; they can go negative only on the shot that
  // forfeits.
  std::array<int64_t, 2> clocks_{};
  MatchResult result_;
};

}  // namespace

const char* EndingName(Ending ending) {
  switch (ending) {
    case Ending::kScore:
      return "score";
    case Ending::kDraw:
      return "draw";
    case Ending::kCrash:
      return "crash";
    case Ending::kDisconnect:
      return "disconnect";
    case Ending::kIllegalReply:
      return "illegal reply";
    case Ending::kNonFiniteVelocity:
      return "non-finite velocity";
    case Ending::kTimeForfeit:
      return "time forfeit";
    case Ending::kNoAnswer:
      return "no answer";
  }
  // Reached only for a value outside the named cases.
  return "?";
}

uint32_t ShotSeed(uint64_t match_seed, int game, int end, int shot) {
  // SplitMix64 over the four numbers in turn.
  uint64_t h = match_seed;
  for (uint64_t part :
       {static_cast<uint64_t>(game), static_cast<uint64_t>(end), static_cast<uint64_t>(shot)}) {
    h ^= part + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ULL;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBULL;
    h ^= h >> 31;
  }
  // The high half is folded into the low 32 bits; a result of 0 becomes 1, so no shot gets seed 0.
  const uint32_t seed = static_cast<uint32_t>(h ^ (h >> 32));
  return seed == 0 ? 1 : seed;
}

std::string PositionMessage(const GameState& state) {
  std::string message = "POSITION";
  char number[64];
  // Each stone adds its x then its y, both as doubles at %.9g, which is enough digits for the
  // float to be read back to the same value.
  for (const StonePosition& s : state.stones) {
    std::snprintf(number, sizeof number, " %.9g %.9g", static_cast<double>(s.x),
                  static_cast<double>(s.y));
    message += number;
  }
  return message;
}

MatchResult PlayMatch(const MatchOptions& options, RecordWriter& record,
                      const std::function<void(const EndProgress&)>& on_end) {
  // With SIGPIPE ignored, writing to a player that has gone makes the write fail instead of ending
  // the referee; Send then returns false and the team is treated as Gone.
  std::signal(SIGPIPE, SIG_IGN);  // a player gone away is seen as a failed write
  return Game(options, record, on_end).Play();
}

}  // namespace referee
