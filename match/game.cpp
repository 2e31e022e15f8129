#include "match/game.h"

#include <algorithm>
#include <cassert>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <stdexcept>

#include "curlsim/simulator.h"
#include "process/descendants.h"
#include "process/isolation.h"
#include "process/player_process.h"
#include "process/stop_signals.h"
#include "protocol/messages.h"
#include "record/record.h"
#include "rules/mixed_doubles.h"
#include "rules/situation.h"

namespace referee {
namespace {

// The most of a refused reply that a message quotes.
constexpr size_t kShownReplyBytes = 48;

int Index(Team t) { return static_cast<int>(t); }

// What a player sent, quoted and escaped; a long text is cut to its start.
std::string Quoted(const std::string& bytes) {
  return "\"" + protocol::ShowPrefix(bytes, kShownReplyBytes) + "\"";
}

// People count ends and shots from 1; the record and the protocol from 0.
std::string Where(int end, int shot) {
  return "at end " + std::to_string(end + 1) + " shot " + std::to_string(shot + 1);
}

// Ends every descendant when the game is over, however it ends; declared
// before the players, so that it runs after they are finished.
struct EndDescendantsOnExit {
  EndDescendantsOnExit() { AdoptOrphans(); }
  ~EndDescendantsOnExit() { EndDescendants(); }
};

class Game {
 public:
  Game(const GameSetup& setup, RecordSink* record,
       const std::function<void(const EndProgress&)>& on_end, std::ostream* transcript)
      : setup_(setup), options_(setup.options), record_(record), on_end_(on_end) {
    if (transcript == nullptr) return;
    const Clock::time_point start = Clock::now();
    for (Team team : {Team::kA, Team::kB}) {
      players_[Index(team)].set_transcript(
          [transcript, start, team](bool to, std::string_view text) {
            const std::chrono::duration<double> since = Clock::now() - start;
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%.3f", since.count());
            *transcript << seconds << (to ? " to " : " from ") << TeamLetter(team) << ": "
                        << protocol::ShowBytes(text) << "\n";
          });
    }
  }

  GameResult Play() {
    // Step 1. The record's header, before anything can fail.
    Write(MatchLine(setup_));
    result_.rules = options_.rules;
    // Step 2. The game, until its end, a failure or a stop.
    if (Start() && PlayEnds()) {
      const int a = result_.totals[0], b = result_.totals[1];
      result_.ending = a == b ? Ending::kDraw : Ending::kScore;
      if (a != b) result_.winner = a > b ? Team::kA : Team::kB;
    }
    // Step 3. The players told and gone, with what they reported of
    // themselves on tally lines; then, the game being over, a secret game's
    // secret and seeds, and the result.
    Close();
    for (Team team : {Team::kA, Team::kB})
      result_.tallies[Index(team)] = players_[Index(team)].Tallies();
    if (options_.seeding.derivation() == seeds::Derivation::kSecret)
      Write(SecretLine(options_.seeding.secret(), shot_seeds_));
    Write(ResultLine(result_));
    return result_;
  }

 private:
  void Write(const nlohmann::ordered_json& line) {
    if (record_) record_->Write(LineText(line));
  }

  // Loses the game for `team`; returns false so that callers stop.
  bool Fail(Team team, Ending ending, const std::string& detail) {
    result_.failed = team;
    result_.winner = Other(team);
    result_.ending = ending;
    result_.detail = std::string("player ") + TeamLetter(team) + ": " + detail;
    return false;
  }

  // The referee was asked to stop: nobody wins.
  bool Abort() {
    result_.stop_signal = stop::Signal();
    result_.ending = Ending::kAborted;
    result_.detail = std::string("referee stopped by signal ") + strsignal(result_.stop_signal);
    return false;
  }

  // A player that went quiet: crashed (it has exited), went over a limit,
  // or only closed its output.
  bool Gone(Team team, const std::string& when) {
    if (auto exit = players_[Index(team)].Exited(std::chrono::milliseconds(500))) {
      if (const std::string limit = MemoryLimitReached(team, &*exit); !limit.empty())
        return Fail(team, Ending::kOverLimit, "went over its " + limit + " " + when);
      return Fail(team, Ending::kCrash, exit->Describe() + " " + when);
    }
    if (stop::Signal() != 0) return Abort();
    return Fail(team, Ending::kDisconnect, "closed its output " + when);
  }

  // Sends a message, waiting for room in the player's input for the stall
  // limit at most; false, with the game decided, when it could not.
  bool Send(Team team, std::string_view message, const std::string& when) {
    switch (players_[Index(team)].Send(message, Clock::now() + options_.stall)) {
      case Sent::kSent:
        return true;
      case Sent::kGone:
        return Gone(team, when);
      case Sent::kStopped:
        return Abort();
      case Sent::kUnread:
        break;
    }
    return Fail(
        team, Ending::kStoppedReading,
        "left its input unread for " + std::to_string(options_.stall.count()) + " ms " + when);
  }

  // Bytes sent while no reply was due are illegal, whenever they arrived.
  bool NothingUnasked(Team team, const std::string& when) {
    const std::string unasked = players_[Index(team)].Unasked();
    if (unasked.empty()) return true;
    return Fail(team, Ending::kIllegalReply, "sent " + Quoted(unasked) + " " + when);
  }

  // The failure that a wait for a reply other than kReply means.
  bool Judge(Team team, const Reply& reply, const std::string& when) {
    switch (reply.wait) {
      case Wait::kReply:
        return true;
      case Wait::kStopped:
        return Abort();
      case Wait::kClosed:
        return Gone(team, when);
      case Wait::kNonFinite:
        return Fail(team, Ending::kNonFiniteVelocity, "sent " + Quoted(reply.text) + " " + when);
      case Wait::kIllegal:
        return Fail(team, Ending::kIllegalReply, "sent " + Quoted(reply.text) + " " + when);
      case Wait::kStalled:
        return Fail(team, Ending::kIllegalReply,
                    "sent " + Quoted(reply.text) + " " + when + " and nothing more for " +
                        std::to_string(options_.stall.count()) + " ms");
      case Wait::kTimeout:
        break;  // the caller knows which clock ran out
    }
    return false;
  }

  // The memory limit that a player went over, in words, or "". With a
  // memory cgroup, the kernel killed a process of it; without one, the
  // limit bounds each process's address space and makes allocations fail:
  // a player that ended abnormally with its resident memory at three
  // quarters of the limit or more is taken to have hit it. (Past its
  // file-size limit, a write fails.)
  std::string MemoryLimitReached(Team team, const process::ExitInfo* exit) const {
    const uint64_t limit_mib = options_.player_memory_mib;
    if (!result_.isolated || limit_mib == 0) return "";
    const PlayerProcess& player = players_[Index(team)];
    const std::string limit = "memory limit of " + std::to_string(limit_mib) + " MiB";
    if (player.memory_counted_whole()) {
      const int64_t kills = player.MemoryKills();
      if (kills == 0) return "";
      return limit + " (it held " + std::to_string(player.MemoryPeakBytes() / process::kMiB) +
             " MiB; " + std::to_string(kills) + (kills == 1 ? " process" : " processes") +
             " killed)";
    }
    if (!exit) return "";
    const bool abnormal = exit->signal != 0 || exit->exit_status != 0;
    if (abnormal && static_cast<uint64_t>(exit->peak_kib) * 4 >= limit_mib * 1024 * 3)
      return limit + " (" + exit->Describe() + ")";
    return "";
  }

  // A player that went over its memory limit loses, whenever it is seen.
  bool WithinMemory(Team team, const std::string& when) {
    const std::string limit = MemoryLimitReached(team, nullptr);
    if (limit.empty()) return true;
    return Fail(team, Ending::kOverLimit, "went over its " + limit + " " + when);
  }

  // The opponent of the player who thinks, stopped while it thinks (unless
  // the options let it run); it goes on however the wait ends.
  class OpponentStopped {
   public:
    OpponentStopped(PlayerProcess& opponent, bool stop) : opponent_(stop ? &opponent : nullptr) {
      if (opponent_) opponent_->Pause();
    }
    ~OpponentStopped() {
      if (opponent_) opponent_->Resume();
    }
    OpponentStopped(const OpponentStopped&) = delete;
    OpponentStopped& operator=(const OpponentStopped&) = delete;

   private:
    PlayerProcess* opponent_;
  };

  bool Start() {
    // Step 1. Both programs, isolated where they can be (and must be).
    const std::string& problem = process::IsolationProblem();
    result_.isolated = options_.isolation != Isolation::kOff && problem.empty();
    if (options_.isolation == Isolation::kRequired && !result_.isolated)
      throw std::runtime_error("players cannot be isolated here: " + problem);
    process::Isolation isolation;
    isolation.isolated = result_.isolated;
    isolation.memory_bytes = options_.player_memory_mib * process::kMiB;
    isolation.passed_env = options_.player_env;
    isolation.hidden = options_.hidden;
    for (Team team : {Team::kA, Team::kB}) {
      std::string error;
      if (!players_[Index(team)].Start(setup_.players[Index(team)].command, error, isolation,
                                       ErrorLabel(setup_, team)))
        return Fail(team, Ending::kCrash, "could not start: " + error);
    }
    // Step 2. Each must answer "ISREADY" in time.
    for (Team team : {Team::kA, Team::kB}) {
      PlayerProcess& player = players_[Index(team)];
      if (!Send(team, protocol::kIsReady, "at ISREADY")) return false;
      const Reply reply = player.Read(protocol::JudgeReadyOk, Clock::now() + options_.ready_timeout,
                                      options_.stall);
      if (reply.wait == Wait::kTimeout)
        return Fail(team, Ending::kNoAnswer,
                    "no READYOK to ISREADY within " +
                        std::to_string(options_.ready_timeout.count()) + " ms");
      if (!Judge(team, reply, "to ISREADY")) return false;
    }
    // Step 3. The game begins.
    for (Team team : {Team::kA, Team::kB})
      if (!NothingUnasked(team, "before NEWGAME") || !Send(team, protocol::kNewGame, "at NEWGAME"))
        return false;
    // Step 4. Under rules other than the standard game's, each must agree
    // to play them.
    if (options_.rules != RuleSet::kStandard)
      for (Team team : {Team::kA, Team::kB})
        if (!AgreeRules(team)) return false;
    return true;
  }

  // "RULES name", answered by "RULESOK" within the ready timeout. Any other
  // outcome (another reply, none, an exit) is the player's failure to play
  // the rules, unless the referee was stopped.
  bool AgreeRules(Team team) {
    const std::string rules = protocol::Rules(options_.rules);
    const auto refuse = [&](const std::string& what) {
      return Fail(team, Ending::kUnsupportedRules, what + " at " + rules);
    };
    PlayerProcess& player = players_[Index(team)];
    // Step 1. Nothing sent unasked, then the message.
    const std::string unasked = player.Unasked();
    if (!unasked.empty()) return refuse("sent " + Quoted(unasked));
    switch (player.Send(rules, Clock::now() + options_.stall)) {
      case Sent::kSent:
        break;
      case Sent::kStopped:
        return Abort();
      case Sent::kGone:
      case Sent::kUnread:
        return refuse("did not read");
    }
    // Step 2. The reply, judged as it arrives.
    const Reply reply =
        player.Read(protocol::JudgeRulesOk, Clock::now() + options_.ready_timeout, options_.stall);
    switch (reply.wait) {
      case Wait::kReply:
        return true;
      case Wait::kStopped:
        return Abort();
      case Wait::kTimeout:
        return refuse("no " + std::string(protocol::kRulesOk) + " within " +
                      std::to_string(options_.ready_timeout.count()) + " ms");
      case Wait::kClosed:
        if (const auto exit = player.Exited(std::chrono::milliseconds(500)))
          return refuse(exit->Describe());
        if (stop::Signal() != 0) return Abort();
        return refuse("closed its output");
      case Wait::kNonFinite:
      case Wait::kIllegal:
      case Wait::kStalled:
        break;
    }
    return refuse("sent " + Quoted(reply.text));
  }

  bool PlayEnds() {
    const auto start = Clock::now();
    const RuleSet rules = options_.rules;
    clocks_[0] = clocks_[1] = InitialClockMs(rules, options_.time_seconds, options_.ends);
    Team hammer = result_.first_hammer;
    Team decider = mixed_doubles::kFirstDecider;
    int last_end = options_.ends - 1;
    const Situation* from = setup_.start ? &*setup_.start : nullptr;
    if (from) StartFrom(*from, hammer);
    for (int end = from ? from->end : 0;
         end < options_.ends || NeedsExtraEnd(result_.totals[0], result_.totals[1], end); ++end) {
      // Step 1. An extra end is the last end while it is played, and sets
      // the clocks anew.
      if (end >= options_.ends) {
        last_end = end;
        for (int64_t& clock : clocks_) clock = ClockForExtraEndMs(rules, clock);
      }
      // Step 2. The opening, and the first stone to deliver.
      GameState state{};
      const int first_shot =
          Open(state, from && end == from->end ? from : nullptr, decider, hammer, end);
      if (first_shot < 0) return false;
      state.current_end = end;
      state.last_end = last_end;
      for (int shot = first_shot; shot <= LastDeliveredStone(rules); ++shot)
        if (!PlayShot(state, hammer, end, shot)) return false;

      // Step 3. The score, told to each player from its own view.
      const EndScore score = ScoreEnd(state, hammer);
      std::array<int, 2> points{};
      if (score.scorer) points[Index(*score.scorer)] = score.points;
      for (int t = 0; t < 2; ++t) {
        result_.points[t].push_back(points[t]);
        result_.totals[t] += points[t];
      }
      for (Team team : {Team::kA, Team::kB}) {
        const int mine = points[Index(team)] - points[Index(Other(team))];
        if (!Send(team, protocol::Score(mine), "at SCORE")) return false;
      }
      // Step 4. The record, and the hammer of the next end, or in mixed
      // doubles the team that decides its placement.
      const Team next = rules == RuleSet::kMixedDoubles ? mixed_doubles::DeciderAfter(hammer, score)
                                                        : HammerAfter(hammer, score);
      Write(EndLine({rules, end, hammer, points, result_.totals, next, clocks_}));
      if (rules == RuleSet::kMixedDoubles)
        decider = next;
      else
        hammer = next;
      if (on_end_) {
        on_end_({end, std::max(options_.ends, end + 1), points, result_.totals,
                 std::chrono::duration<double>(Clock::now() - start).count()});
      }
    }
    return true;
  }

  // An end's opening: the stones of the situation `from` (placed already in
  // mixed doubles) at its shot; else an empty sheet, or in mixed doubles the
  // positioned stones where the deciding team placed them, which also
  // decides the hammer. The first stone to deliver, or -1 when the game is
  // decided.
  int Open(GameState& state, const Situation* from, Team decider, Team& hammer, int end) {
    if (from) {
      std::copy(from->stones.begin(), from->stones.end(), state.stones);
      return from->shot;
    }
    if (options_.rules == RuleSet::kMixedDoubles) {
      if (!Place(state, decider, hammer, end)) return -1;
      if (end == 0) result_.first_hammer = hammer;
    }
    return FirstDeliveredStone(options_.rules);
  }

  // A game from a situation takes its score, hammer, clocks and power plays.
  void StartFrom(const Situation& from, Team& hammer) {
    assert(from.rules == options_.rules && WhatIsWrongWithSituation(from, options_.ends).empty());
    clocks_ = from.clock_ms;
    hammer = result_.first_hammer = from.hammer;
    result_.totals = result_.start_score = from.score;
    result_.first_end = from.end;
    if (from.rules == RuleSet::kMixedDoubles) power_plays_left_ = from.power_plays;
  }

  // Mixed doubles: asks the deciding team where its positioned stone goes,
  // timed on its clock like a shot, and sets the end's opening position and
  // hammer from its answer.
  bool Place(GameState& state, Team decider, Team& hammer, int end) {
    PlayerProcess& player = players_[Index(decider)];
    const std::string where = "at PLACE of end " + std::to_string(end + 1);

    // Step 1. "PLACE end mine theirs", with the power plays each can use.
    const auto usable = [&](Team team) {
      return mixed_doubles::UsablePowerPlays(power_plays_left_[Index(team)], end, options_.ends);
    };
    const std::string before_place = "before PLACE of end " + std::to_string(end + 1);
    if (!NothingUnasked(decider, before_place)) return false;
    const OpponentStopped waiting(players_[Index(Other(decider))], options_.stop_waiting_player);
    const auto sent = Clock::now();  // the clock runs from here until the reply is read
    if (!Send(decider, protocol::Place(end, usable(decider), usable(Other(decider))), where))
      return false;

    // Step 2. The reply, judged as it arrives; the clock is charged whatever
    // the verdict.
    const Reply reply =
        player.Read(protocol::JudgePlacement,
                    sent + std::chrono::milliseconds(clocks_[Index(decider)]), options_.stall);
    const int64_t used =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count();
    clocks_[Index(decider)] -= used;
    result_.time_used_ms[Index(decider)] += used;
    if (reply.wait == Wait::kTimeout || (reply.wait == Wait::kReply && clocks_[Index(decider)] < 0))
      return Fail(decider, Ending::kTimeForfeit,
                  "out of time " + where + " (used " + std::to_string(used) + " ms)");
    if (!Judge(decider, reply, where) || !WithinMemory(decider, where)) return false;

    // Step 3. A power play only when it has one it can use.
    const mixed_doubles::Placement placement = protocol::JudgePlacement(reply.text).placement;
    if (placement.choice == mixed_doubles::Choice::kPowerPlay) {
      if (usable(decider) == 0)
        return Fail(decider, Ending::kIllegalReply,
                    "sent " + Quoted(reply.text) + " " + where + " with no power play " +
                        (end >= options_.ends ? "allowed in an extra end" : "left"));
      --power_plays_left_[Index(decider)];
      result_.power_play_end[Index(decider)] = end;
    }

    // Step 4. The stones, the hammer and the record.
    hammer = mixed_doubles::HammerOf(decider, placement.choice);
    state = mixed_doubles::OpeningPosition(placement);
    Write(PlacementLine({end, decider, placement, hammer, used, power_plays_left_, state}));
    return true;
  }

  bool PlayShot(GameState& state, Team hammer, int end, int shot) {
    if (stop::Signal() != 0) return Abort();
    const Team team = ThrowerOf(shot, hammer);
    PlayerProcess& player = players_[Index(team)];
    state.shot_num = shot;

    // Step 1. The position and the state, then "GO" with the times of the
    // team that throws first in this end and of the team that throws second.
    // Anything the player sent since its last reply is refused: checked
    // before the position and again just before "GO", so that a reply sent
    // early is refused unless it crosses "GO" on the way.
    const std::string before_go = "before GO " + Where(end, shot);
    if (!NothingUnasked(team, before_go) || !Send(team, protocol::Position(state), before_go) ||
        !Send(team, protocol::SetState(shot, end, state.last_end, team == hammer), before_go) ||
        !NothingUnasked(team, before_go))
      return false;
    const OpponentStopped waiting(players_[Index(Other(team))], options_.stop_waiting_player);
    const auto sent = Clock::now();  // the clock runs from here until the reply is read
    if (!Send(team, protocol::Go(clocks_[Index(Other(hammer))], clocks_[Index(hammer)]),
              "at GO " + Where(end, shot)))
      return false;

    // Step 2. The reply, judged as it arrives; the clock is charged whatever
    // the verdict.
    const Reply reply =
        player.Read(protocol::JudgeBestShot, sent + std::chrono::milliseconds(clocks_[Index(team)]),
                    options_.stall);
    const int64_t used =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count();
    clocks_[Index(team)] -= used;
    result_.time_used_ms[Index(team)] += used;
    if (reply.wait == Wait::kTimeout || (reply.wait == Wait::kReply && clocks_[Index(team)] < 0))
      return Fail(team, Ending::kTimeForfeit,
                  "out of time " + Where(end, shot) + " (used " + std::to_string(used) + " ms)");
    if (!Judge(team, reply, Where(end, shot)) || !WithinMemory(team, Where(end, shot)))
      return false;

    // Step 3. The shot actually played carries the execution error; it is
    // recorded, and played exactly, so that the record replays without a
    // generator.
    const uint32_t seed = options_.seeding.ShotSeedOf(end, shot);
    // The reply was judged finite and the noise checked, so the library
    // refuses neither; if it did, no record of this game could replay.
    ShotVelocity played = reply.velocity;
    if (PerturbShot(reply.velocity, static_cast<float>(options_.noise), seed, &played) != 1)
      throw std::logic_error("the library refused the shot's error " + Where(end, shot));
    const GameState before = state;
    // -2 (the work cap) is a result too: the stones stay where they stopped.
    if (Simulation(&state, played, 0.0f, 0, -1) == -1)
      throw std::logic_error("the library refused the shot " + Where(end, shot));
    const bool void_shot = BreaksFreeGuardZone(options_.rules, before, state);
    if (void_shot) state = VoidedShot(before, state);

    // A secret game's seeds wait for its end, with its secret: while it goes,
    // its record holds none.
    shot_seeds_.push_back(seed);
    ++result_.shots[Index(team)];
    const bool secret = options_.seeding.derivation() == seeds::Derivation::kSecret;
    Write(ShotLine({end, shot, team, reply.velocity, secret ? std::nullopt : std::optional(seed),
                    played, void_shot, used, state}));
    return true;
  }

  // Tells the players that stayed the final score and gives them their grace
  // to exit together; a failed player and a stopped game get none.
  void Close() {
    const bool stopped = result_.ending == Ending::kAborted;
    for (Team team : {Team::kA, Team::kB}) {
      PlayerProcess& player = players_[Index(team)];
      if (player.pid() <= 0 || stopped || result_.failed == team) continue;
      // The last messages wait for room no longer than the grace to exit.
      const auto deadline = Clock::now() + options_.exit_grace;
      player.Send(
          protocol::TotalScore(result_.totals[Index(team)], result_.totals[Index(Other(team))]),
          deadline);
      player.Send(protocol::kGameOver, deadline);
    }
    const auto deadline = Clock::now() + options_.exit_grace;
    for (Team team : {Team::kA, Team::kB}) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      const bool no_grace = stopped || result_.failed == team;
      players_[Index(team)].Finish(no_grace ? std::chrono::milliseconds(0)
                                            : std::max(left, std::chrono::milliseconds(0)));
    }
  }

  const GameSetup& setup_;
  const GameOptions& options_;
  RecordSink* record_;
  const std::function<void(const EndProgress&)>& on_end_;
  EndDescendantsOnExit end_descendants_;
  std::array<PlayerProcess, 2> players_;
  std::array<int64_t, 2> clocks_{};
  std::vector<uint32_t> shot_seeds_;  // of every shot played, in order
  std::array<int, 2> power_plays_left_{mixed_doubles::kPowerPlaysPerGame,
                                       mixed_doubles::kPowerPlaysPerGame};
  GameResult result_;
};

}  // namespace

std::string ErrorLabel(const GameSetup& setup, Team team) {
  std::string name = protocol::ShowBytes(ShownName(setup.players[Index(team)]));
  if (setup.game_number <= 0) return name;
  return "game " + std::to_string(setup.game_number) + " " + name;
}

GameResult PlayGame(const GameSetup& setup, RecordSink* record,
                    const std::function<void(const EndProgress&)>& on_end,
                    std::ostream* transcript) {
  std::signal(SIGPIPE, SIG_IGN);  // a player gone away is seen as a failed write
  std::signal(SIGXFSZ, SIG_IGN);  // a record past the file-size limit too (EFBIG)
  return Game(setup, record, on_end, transcript).Play();
}

}  // namespace referee
