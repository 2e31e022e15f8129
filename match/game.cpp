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

namespace match {
namespace {

// The most of a refused reply that a message quotes.
constexpr size_t kShownReplyBytes = 48;

int Index(rules::Team t) { return static_cast<int>(t); }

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
  EndDescendantsOnExit() { process::AdoptOrphans(); }
  ~EndDescendantsOnExit() { process::EndDescendants(); }
};

class Game {
 public:
  Game(const options::GameSetup& setup, record::RecordSink* record,
       const std::function<void(const EndProgress&)>& on_end, std::ostream* transcript)
      : setup_(setup), options_(setup.options), record_(record), on_end_(on_end) {
    if (transcript == nullptr) return;
    const process::Clock::time_point start = process::Clock::now();
    for (rules::Team team : {rules::Team::kA, rules::Team::kB}) {
      players_[Index(team)].set_transcript(
          [transcript, start, team](bool to, std::string_view text) {
            const std::chrono::duration<double> since = process::Clock::now() - start;
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%.3f", since.count());
            *transcript << seconds << (to ? " to " : " from ") << rules::TeamLetter(team) << ": "
                        << protocol::ShowBytes(text) << "\n";
          });
    }
  }

  rules::GameResult Play() {
    // Step 1. The record's header, before anything can fail.
    Write(record::MatchLine(setup_));
    result_.rules = options_.rules;
    // Step 2. The game, until its end, a failure or a stop.
    if (Start() && PlayEnds()) {
      const int a = result_.totals[0], b = result_.totals[1];
      result_.ending = a == b ? rules::Ending::kDraw : rules::Ending::kScore;
      if (a != b) result_.winner = a > b ? rules::Team::kA : rules::Team::kB;
    }
    // Step 3. The players told and gone, with what they reported of
    // themselves on tally lines; then, the game being over, a secret game's
    // secret and seeds, and the result.
    Close();
    for (rules::Team team : {rules::Team::kA, rules::Team::kB})
      result_.tallies[Index(team)] = players_[Index(team)].Tallies();
    if (options_.seeding.derivation() == seeds::Derivation::kSecret)
      Write(record::SecretLine(options_.seeding.secret(), shot_seeds_));
    Write(record::ResultLine(result_));
    return result_;
  }

 private:
  void Write(const nlohmann::ordered_json& line) {
    if (record_) record_->Write(record::LineText(line));
  }

  // Loses the game for `team`; returns false so that callers stop.
  bool Fail(rules::Team team, rules::Ending ending, const std::string& detail) {
    result_.failed = team;
    result_.winner = rules::Other(team);
    result_.ending = ending;
    result_.detail = std::string("player ") + rules::TeamLetter(team) + ": " + detail;
    return false;
  }

  // The referee was asked to stop: nobody wins.
  bool Abort() {
    result_.stop_signal = process::stop::Signal();
    result_.ending = rules::Ending::kAborted;
    result_.detail = std::string("referee stopped by signal ") + strsignal(result_.stop_signal);
    return false;
  }

  // A player that went quiet: crashed (it has exited), went over a limit,
  // or only closed its output.
  bool Gone(rules::Team team, const std::string& when) {
    if (auto exit = players_[Index(team)].Exited(std::chrono::milliseconds(500))) {
      if (const std::string limit = MemoryLimitReached(team, &*exit); !limit.empty())
        return Fail(team, rules::Ending::kOverLimit, "went over its " + limit + " " + when);
      return Fail(team, rules::Ending::kCrash, exit->Describe() + " " + when);
    }
    if (process::stop::Signal() != 0) return Abort();
    return Fail(team, rules::Ending::kDisconnect, "closed its output " + when);
  }

  // Sends a message, waiting for room in the player's input for the stall
  // limit at most; false, with the game decided, when it could not.
  bool Send(rules::Team team, std::string_view message, const std::string& when) {
    switch (players_[Index(team)].Send(message, process::Clock::now() + options_.stall)) {
      case process::Sent::kSent:
        return true;
      case process::Sent::kGone:
        return Gone(team, when);
      case process::Sent::kStopped:
        return Abort();
      case process::Sent::kUnread:
        break;
    }
    return Fail(
        team, rules::Ending::kStoppedReading,
        "left its input unread for " + std::to_string(options_.stall.count()) + " ms " + when);
  }

  // Bytes sent while no reply was due are illegal, whenever they arrived.
  bool NothingUnasked(rules::Team team, const std::string& when) {
    const std::string unasked = players_[Index(team)].Unasked();
    if (unasked.empty()) return true;
    return Fail(team, rules::Ending::kIllegalReply, "sent " + Quoted(unasked) + " " + when);
  }

  // The failure that a wait for a reply other than kReply means.
  bool Judge(rules::Team team, const process::Reply& reply, const std::string& when) {
    switch (reply.wait) {
      case process::Wait::kReply:
        return true;
      case process::Wait::kStopped:
        return Abort();
      case process::Wait::kClosed:
        return Gone(team, when);
      case process::Wait::kNonFinite:
        return Fail(team, rules::Ending::kNonFiniteVelocity,
                    "sent " + Quoted(reply.text) + " " + when);
      case process::Wait::kIllegal:
        return Fail(team, rules::Ending::kIllegalReply, "sent " + Quoted(reply.text) + " " + when);
      case process::Wait::kStalled:
        return Fail(team, rules::Ending::kIllegalReply,
                    "sent " + Quoted(reply.text) + " " + when + " and nothing more for " +
                        std::to_string(options_.stall.count()) + " ms");
      case process::Wait::kTimeout:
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
  std::string MemoryLimitReached(rules::Team team, const process::ExitInfo* exit) const {
    const uint64_t limit_mib = options_.player_memory_mib;
    if (!result_.isolated || limit_mib == 0) return "";
    const process::PlayerProcess& player = players_[Index(team)];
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
  bool WithinMemory(rules::Team team, const std::string& when) {
    const std::string limit = MemoryLimitReached(team, nullptr);
    if (limit.empty()) return true;
    return Fail(team, rules::Ending::kOverLimit, "went over its " + limit + " " + when);
  }

  // The opponent of the player who thinks, stopped while it thinks (unless
  // the options let it run); it goes on however the wait ends.
  class OpponentStopped {
   public:
    OpponentStopped(process::PlayerProcess& opponent, bool stop)
        : opponent_(stop ? &opponent : nullptr) {
      if (opponent_) opponent_->Pause();
    }
    ~OpponentStopped() {
      if (opponent_) opponent_->Resume();
    }
    OpponentStopped(const OpponentStopped&) = delete;
    OpponentStopped& operator=(const OpponentStopped&) = delete;

   private:
    process::PlayerProcess* opponent_;
  };

  bool Start() {
    // Step 1. Both programs, isolated where they can be (and must be).
    const std::string& problem = process::IsolationProblem();
    result_.isolated = options_.isolation != options::Isolation::kOff && problem.empty();
    if (options_.isolation == options::Isolation::kRequired && !result_.isolated)
      throw std::runtime_error("players cannot be isolated here: " + problem);
    process::Isolation isolation;
    isolation.isolated = result_.isolated;
    isolation.memory_bytes = options_.player_memory_mib * process::kMiB;
    isolation.passed_env = options_.player_env;
    isolation.hidden = options_.hidden;
    for (rules::Team team : {rules::Team::kA, rules::Team::kB}) {
      std::string error;
      if (!players_[Index(team)].Start(setup_.players[Index(team)].command, error, isolation,
                                       ErrorLabel(setup_, team)))
        return Fail(team, rules::Ending::kCrash, "could not start: " + error);
    }
    // Step 2. Each must answer "ISREADY" in time.
    for (rules::Team team : {rules::Team::kA, rules::Team::kB}) {
      process::PlayerProcess& player = players_[Index(team)];
      if (!Send(team, protocol::kIsReady, "at ISREADY")) return false;
      const process::Reply reply = player.Read(
          protocol::JudgeReadyOk, process::Clock::now() + options_.ready_timeout, options_.stall);
      if (reply.wait == process::Wait::kTimeout)
        return Fail(team, rules::Ending::kNoAnswer,
                    "no READYOK to ISREADY within " +
                        std::to_string(options_.ready_timeout.count()) + " ms");
      if (!Judge(team, reply, "to ISREADY")) return false;
    }
    // Step 3. The game begins.
    for (rules::Team team : {rules::Team::kA, rules::Team::kB})
      if (!NothingUnasked(team, "before NEWGAME") || !Send(team, protocol::kNewGame, "at NEWGAME"))
        return false;
    // Step 4. Under rules other than the standard game's, each must agree
    // to play them.
    if (options_.rules != rules::RuleSet::kStandard)
      for (rules::Team team : {rules::Team::kA, rules::Team::kB})
        if (!AgreeRules(team)) return false;
    return true;
  }

  // "RULES name", answered by "RULESOK" within the ready timeout. Any other
  // outcome (another reply, none, an exit) is the player's failure to play
  // the rules, unless the referee was stopped.
  bool AgreeRules(rules::Team team) {
    const std::string rules = protocol::Rules(options_.rules);
    const auto refuse = [&](const std::string& what) {
      return Fail(team, rules::Ending::kUnsupportedRules, what + " at " + rules);
    };
    process::PlayerProcess& player = players_[Index(team)];
    // Step 1. Nothing sent unasked, then the message.
    const std::string unasked = player.Unasked();
    if (!unasked.empty()) return refuse("sent " + Quoted(unasked));
    switch (player.Send(rules, process::Clock::now() + options_.stall)) {
      case process::Sent::kSent:
        break;
      case process::Sent::kStopped:
        return Abort();
      case process::Sent::kGone:
      case process::Sent::kUnread:
        return refuse("did not read");
    }
    // Step 2. The reply, judged as it arrives.
    const process::Reply reply = player.Read(
        protocol::JudgeRulesOk, process::Clock::now() + options_.ready_timeout, options_.stall);
    switch (reply.wait) {
      case process::Wait::kReply:
        return true;
      case process::Wait::kStopped:
        return Abort();
      case process::Wait::kTimeout:
        return refuse("no " + std::string(protocol::kRulesOk) + " within " +
                      std::to_string(options_.ready_timeout.count()) + " ms");
      case process::Wait::kClosed:
        if (const auto exit = player.Exited(std::chrono::milliseconds(500)))
          return refuse(exit->Describe());
        if (process::stop::Signal() != 0) return Abort();
        return refuse("closed its output");
      case process::Wait::kNonFinite:
      case process::Wait::kIllegal:
      case process::Wait::kStalled:
        break;
    }
    return refuse("sent " + Quoted(reply.text));
  }

  bool PlayEnds() {
    const auto start = process::Clock::now();
    const rules::RuleSet rules = options_.rules;
    clocks_[0] = clocks_[1] = rules::InitialClockMs(rules, options_.time_seconds, options_.ends);
    rules::Team hammer = result_.first_hammer;
    rules::Team decider = rules::mixed_doubles::kFirstDecider;
    int last_end = options_.ends - 1;
    const rules::Situation* from = setup_.start ? &*setup_.start : nullptr;
    if (from) StartFrom(*from, hammer);
    for (int end = from ? from->end : 0;
         end < options_.ends || rules::NeedsExtraEnd(result_.totals[0], result_.totals[1], end);
         ++end) {
      // Step 1. An extra end is the last end while it is played, and sets
      // the clocks anew.
      if (end >= options_.ends) {
        last_end = end;
        for (int64_t& clock : clocks_) clock = rules::ClockForExtraEndMs(rules, clock);
      }
      // Step 2. The opening, and the first stone to deliver.
      GameState state{};
      const int first_shot =
          Open(state, from && end == from->end ? from : nullptr, decider, hammer, end);
      if (first_shot < 0) return false;
      state.current_end = end;
      state.last_end = last_end;
      for (int shot = first_shot; shot <= rules::LastDeliveredStone(rules); ++shot)
        if (!PlayShot(state, hammer, end, shot)) return false;

      // Step 3. The score, told to each player from its own view.
      const rules::EndScore score = rules::ScoreEnd(state, hammer);
      std::array<int, 2> points{};
      if (score.scorer) points[Index(*score.scorer)] = score.points;
      for (int t = 0; t < 2; ++t) {
        result_.points[t].push_back(points[t]);
        result_.totals[t] += points[t];
      }
      for (rules::Team team : {rules::Team::kA, rules::Team::kB}) {
        const int mine = points[Index(team)] - points[Index(rules::Other(team))];
        if (!Send(team, protocol::Score(mine), "at SCORE")) return false;
      }
      // Step 4. The record, and the hammer of the next end, or in mixed
      // doubles the team that decides its placement.
      const rules::Team next = rules == rules::RuleSet::kMixedDoubles
                                   ? rules::mixed_doubles::DeciderAfter(hammer, score)
                                   : rules::HammerAfter(hammer, score);
      Write(record::EndLine({rules, end, hammer, points, result_.totals, next, clocks_}));
      if (rules == rules::RuleSet::kMixedDoubles)
        decider = next;
      else
        hammer = next;
      if (on_end_) {
        on_end_({end, std::max(options_.ends, end + 1), points, result_.totals,
                 std::chrono::duration<double>(process::Clock::now() - start).count()});
      }
    }
    return true;
  }

  // An end's opening: the stones of the situation `from` (placed already in
  // mixed doubles) at its shot; else an empty sheet, or in mixed doubles the
  // positioned stones where the deciding team placed them, which also
  // decides the hammer. The first stone to deliver, or -1 when the game is
  // decided.
  int Open(GameState& state, const rules::Situation* from, rules::Team decider, rules::Team& hammer,
           int end) {
    if (from) {
      std::copy(from->stones.begin(), from->stones.end(), state.stones);
      return from->shot;
    }
    if (options_.rules == rules::RuleSet::kMixedDoubles) {
      if (!Place(state, decider, hammer, end)) return -1;
      if (end == 0) result_.first_hammer = hammer;
    }
    return rules::FirstDeliveredStone(options_.rules);
  }

  // A game from a situation takes its score, hammer, clocks and power plays.
  void StartFrom(const rules::Situation& from, rules::Team& hammer) {
    assert(from.rules == options_.rules &&
           rules::WhatIsWrongWithSituation(from, options_.ends).empty());
    clocks_ = from.clock_ms;
    hammer = result_.first_hammer = from.hammer;
    result_.totals = result_.start_score = from.score;
    result_.first_end = from.end;
    if (from.rules == rules::RuleSet::kMixedDoubles) power_plays_left_ = from.power_plays;
  }

  // Mixed doubles: asks the deciding team where its positioned stone goes,
  // timed on its clock like a shot, and sets the end's opening position and
  // hammer from its answer.
  bool Place(GameState& state, rules::Team decider, rules::Team& hammer, int end) {
    process::PlayerProcess& player = players_[Index(decider)];
    const std::string where = "at PLACE of end " + std::to_string(end + 1);

    // Step 1. "PLACE end mine theirs", with the power plays each can use.
    const auto usable = [&](rules::Team team) {
      return rules::mixed_doubles::UsablePowerPlays(power_plays_left_[Index(team)], end,
                                                    options_.ends);
    };
    const std::string before_place = "before PLACE of end " + std::to_string(end + 1);
    if (!NothingUnasked(decider, before_place)) return false;
    const OpponentStopped waiting(players_[Index(rules::Other(decider))],
                                  options_.stop_waiting_player);
    const auto sent = process::Clock::now();  // the clock runs from here until the reply is read
    if (!Send(decider, protocol::Place(end, usable(decider), usable(rules::Other(decider))), where))
      return false;

    // Step 2. The reply, judged as it arrives; the clock is charged whatever
    // the verdict.
    const process::Reply reply =
        player.Read(protocol::JudgePlacement,
                    sent + std::chrono::milliseconds(clocks_[Index(decider)]), options_.stall);
    const int64_t used =
        std::chrono::duration_cast<std::chrono::milliseconds>(process::Clock::now() - sent).count();
    clocks_[Index(decider)] -= used;
    result_.time_used_ms[Index(decider)] += used;
    if (reply.wait == process::Wait::kTimeout ||
        (reply.wait == process::Wait::kReply && clocks_[Index(decider)] < 0))
      return Fail(decider, rules::Ending::kTimeForfeit,
                  "out of time " + where + " (used " + std::to_string(used) + " ms)");
    if (!Judge(decider, reply, where) || !WithinMemory(decider, where)) return false;

    // Step 3. A power play only when it has one it can use.
    const rules::mixed_doubles::Placement placement =
        protocol::JudgePlacement(reply.text).placement;
    if (placement.choice == rules::mixed_doubles::Choice::kPowerPlay) {
      if (usable(decider) == 0)
        return Fail(decider, rules::Ending::kIllegalReply,
                    "sent " + Quoted(reply.text) + " " + where + " with no power play " +
                        (end >= options_.ends ? "allowed in an extra end" : "left"));
      --power_plays_left_[Index(decider)];
      result_.power_play_end[Index(decider)] = end;
    }

    // Step 4. The stones, the hammer and the record.
    hammer = rules::mixed_doubles::HammerOf(decider, placement.choice);
    state = rules::mixed_doubles::OpeningPosition(placement);
    Write(record::PlacementLine({end, decider, placement, hammer, used, power_plays_left_, state}));
    return true;
  }

  bool PlayShot(GameState& state, rules::Team hammer, int end, int shot) {
    if (process::stop::Signal() != 0) return Abort();
    const rules::Team team = rules::ThrowerOf(shot, hammer);
    process::PlayerProcess& player = players_[Index(team)];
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
    const OpponentStopped waiting(players_[Index(rules::Other(team))],
                                  options_.stop_waiting_player);
    const auto sent = process::Clock::now();  // the clock runs from here until the reply is read
    if (!Send(team, protocol::Go(clocks_[Index(rules::Other(hammer))], clocks_[Index(hammer)]),
              "at GO " + Where(end, shot)))
      return false;

    // Step 2. The reply, judged as it arrives; the clock is charged whatever
    // the verdict.
    const process::Reply reply =
        player.Read(protocol::JudgeBestShot, sent + std::chrono::milliseconds(clocks_[Index(team)]),
                    options_.stall);
    const int64_t used =
        std::chrono::duration_cast<std::chrono::milliseconds>(process::Clock::now() - sent).count();
    clocks_[Index(team)] -= used;
    result_.time_used_ms[Index(team)] += used;
    if (reply.wait == process::Wait::kTimeout ||
        (reply.wait == process::Wait::kReply && clocks_[Index(team)] < 0))
      return Fail(team, rules::Ending::kTimeForfeit,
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
    const bool void_shot = rules::BreaksFreeGuardZone(options_.rules, before, state);
    if (void_shot) state = rules::VoidedShot(before, state);

    // A secret game's seeds wait for its end, with its secret: while it goes,
    // its record holds none.
    shot_seeds_.push_back(seed);
    ++result_.shots[Index(team)];
    const bool secret = options_.seeding.derivation() == seeds::Derivation::kSecret;
    Write(record::ShotLine({end, shot, team, reply.velocity,
                            secret ? std::nullopt : std::optional(seed), played, void_shot, used,
                            state}));
    return true;
  }

  // Tells the players that stayed the final score and gives them their grace
  // to exit together; a failed player and a stopped game get none.
  void Close() {
    const bool stopped = result_.ending == rules::Ending::kAborted;
    for (rules::Team team : {rules::Team::kA, rules::Team::kB}) {
      process::PlayerProcess& player = players_[Index(team)];
      if (player.pid() <= 0 || stopped || result_.failed == team) continue;
      // The last messages wait for room no longer than the grace to exit.
      const auto deadline = process::Clock::now() + options_.exit_grace;
      player.Send(protocol::TotalScore(result_.totals[Index(team)],
                                       result_.totals[Index(rules::Other(team))]),
                  deadline);
      player.Send(protocol::kGameOver, deadline);
    }
    const auto deadline = process::Clock::now() + options_.exit_grace;
    for (rules::Team team : {rules::Team::kA, rules::Team::kB}) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - process::Clock::now());
      const bool no_grace = stopped || result_.failed == team;
      players_[Index(team)].Finish(no_grace ? std::chrono::milliseconds(0)
                                            : std::max(left, std::chrono::milliseconds(0)));
    }
  }

  const options::GameSetup& setup_;
  const options::GameOptions& options_;
  record::RecordSink* record_;
  const std::function<void(const EndProgress&)>& on_end_;
  EndDescendantsOnExit end_descendants_;
  std::array<process::PlayerProcess, 2> players_;
  std::array<int64_t, 2> clocks_{};
  std::vector<uint32_t> shot_seeds_;  // of every shot played, in order
  std::array<int, 2> power_plays_left_{rules::mixed_doubles::kPowerPlaysPerGame,
                                       rules::mixed_doubles::kPowerPlaysPerGame};
  rules::GameResult result_;
};

}  // namespace

std::string ErrorLabel(const options::GameSetup& setup, rules::Team team) {
  std::string name = protocol::ShowBytes(rules::ShownName(setup.players[Index(team)]));
  if (setup.game_number <= 0) return name;
  return "game " + std::to_string(setup.game_number) + " " + name;
}

rules::GameResult PlayGame(const options::GameSetup& setup, record::RecordSink* record,
                           const std::function<void(const EndProgress&)>& on_end,
                           std::ostream* transcript) {
  std::signal(SIGPIPE, SIG_IGN);  // a player gone away is seen as a failed write
  std::signal(SIGXFSZ, SIG_IGN);  // a record past the file-size limit too (EFBIG)
  return Game(setup, record, on_end, transcript).Play();
}

}  // namespace match
