#include "tournament/runner.h"

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>

#include "process/stop_signals.h"
#include "protocol/messages.h"
#include "record/record.h"
#include "tournament/game_process.h"
#include "tournament/game_verdict.h"
#include "tournament/records_folder.h"
#include "tournament/results_lock.h"
#include "tournament/results_reader.h"
#include "tournament/say.h"
#include "tournament/sequential_test.h"
#include "tournament/standings.h"

namespace tournament {
namespace {

using Clock = std::chrono::steady_clock;

std::string Duration(double seconds) {
  const long total = std::lround(seconds);
  char text[32];
  if (total >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
  return text;
}

// The games done, their rate, the time to go, and the table so far: redrawn
// in place on a terminal, a plain line every few seconds otherwise.
class Progress {
 public:
  Progress(bool quiet, int total) : quiet_(quiet), total_(total), tty_(::isatty(2) == 1) {}

  // Takes the table drawn in place off the terminal, before the final one.
  void Clear() {
    if (tty_ && lines_ > 0) std::cerr << "\033[" << lines_ << "A\033[J" << std::flush;
    lines_ = 0;
  }

  void Show(const Standings& standings, int done_at_start,
            const std::optional<stats::SprtResult>& sprt, bool force) {
    const auto now = Clock::now();
    if (quiet_ || (!force && now < next_)) return;
    next_ = now + (tty_ ? std::chrono::milliseconds(500) : std::chrono::seconds(5));
    const int done = standings.Played();
    const double minutes = std::chrono::duration<double>(now - start_).count() / 60.0;
    const double rate = minutes > 0 ? (done - done_at_start) / minutes : 0.0;
    char line[160];
    std::snprintf(line, sizeof line, "games %d/%d, %.1f/min, about %s to go", done, total_, rate,
                  rate > 0 ? Duration((total_ - done) / rate * 60.0).c_str() : "?");
    std::string text = line;
    if (sprt) {
      std::snprintf(line, sizeof line, ", LLR %.2f [%.2f, %.2f]", sprt->llr, sprt->lower_bound,
                    sprt->upper_bound);
      text += line;
    }
    if (!tty_) {
      std::cerr << text << " | " << standings.Brief() << std::endl;
      return;
    }
    const std::string table = standings.Text({});
    if (lines_ > 0) std::cerr << "\033[" << lines_ << "A\033[J";
    std::cerr << text << "\n" << table << std::flush;
    lines_ = 1;
    for (char c : table) lines_ += c == '\n';
  }

 private:
  bool quiet_;
  int total_;
  bool tty_;
  int lines_ = 0;
  Clock::time_point start_ = Clock::now();
  Clock::time_point next_{};
};

class TournamentRun {
 public:
  explicit TournamentRun(const RunSettings& settings)
      : s_(settings),
        standings_(settings.identity.entrants, settings.schedule,
                   !settings.identity.gauntlet && settings.identity.entrants.size() > 2,
                   settings.shard, settings.identity.rules),
        progress_(settings.quiet || settings.json, standings_.Scheduled()) {
    if (settings.sprt) sequential_test_.emplace(*settings.sprt);
    failures_in_row_.resize(settings.identity.entrants.size());
  }

  int PlayAll() {
    // Step 1. The records' folder, then the results file: a new one, or the
    // games of the one resumed, locked for the run. Either failing stops the
    // run before any game.
    std::string error;
    const FolderRun run{
        FolderTournament(nlohmann::json(HeaderLine(s_.identity, s_.schedule, s_.shard))), s_.shard,
        s_.results_path};
    if (!records_.Open(s_.records_dir, run, error)) {
      Say(error);
      return s_.records_dir.empty() ? 1 : 2;
    }
    if (const int status = OpenResults(); status != 0) return status;
    const int done_at_start = standings_.Played();
    std::deque<GameKey> queue;
    for (const GameKey& key : s_.schedule.Games(s_.shard))
      if (!standings_.Has(key)) queue.push_back(key);
    process::stop::Install();
    CheckSprt();

    // Step 2. Games in schedule order, at most `concurrency` at once, until
    // all are played, the test decides, or a signal stops the run.
    const auto more_to_start = [&] { return !queue.empty() && !Halted(); };
    while (more_to_start() || !running_.empty()) {
      if (Halted()) StopAll();
      while (more_to_start() && static_cast<int>(running_.size()) < s_.concurrency) {
        if (!Launch(queue.front())) return 1;
        queue.pop_front();
      }
      if (!Wait()) return 1;
      progress_.Show(standings_, done_at_start, sprt_, false);
    }

    // Step 3. The table; a complete or decided run also keeps it in the file.
    // A run that ends with games left unplayed (curling-match gave no result)
    // says so and fails: --resume plays them again.
    const bool complete = standings_.Played() == standings_.Scheduled() || Decided();
    const std::string unplayed = std::to_string(standings_.Scheduled() - standings_.Played()) +
                                 " without a result: --resume plays them again";
    std::string note;
    if (process::stop::Signal() != 0)
      note = ", stopped by a signal: --resume completes the run";
    else if (!failing_player_.empty())
      note = ", stopped: " + failing_player_;
    else if (!complete)
      note = ", " + unplayed;
    progress_.Clear();
    if (s_.json)
      std::cout << record::LineText(standings_.Json(sprt_)) << std::endl;
    else
      std::cout << standings_.Text(sprt_) << standings_.FinalLine(sprt_, note) << std::flush;
    if (const std::string unprotected = standings_.Unprotected(); !unprotected.empty())
      Say("warning: " + unprotected);
    try {
      if (complete && process::stop::Signal() == 0)
        results_->Write(record::LineText(standings_.Json(sprt_)));
      results_->Close();
    } catch (const record::RecordError& e) {
      Say(e.what());
      return 1;
    }
    if (process::stop::Signal() != 0) return 128 + process::stop::Signal();
    if (!failing_player_.empty()) Say("stopped: " + failing_player_);
    if (!complete && s_.json) Say("games: " + unplayed);
    return complete && failing_player_.empty() ? 0 : 1;
  }

 private:
  bool Decided() const { return sprt_ && sprt_->decision != stats::SprtDecision::kNone; }
  // No more games: a signal, a decided test, or a player that cannot play.
  bool Halted() const {
    return process::stop::Signal() != 0 || Decided() || !failing_player_.empty();
  }

  // Counts the games each player failed in a row before its first shot; a
  // game played resets both players' counts. A player at `max_failures`
  // stops the run, unless it is to go on regardless.
  void CountFailures(const GameOutcome& game) {
    if (!NotPlayed(game)) {
      for (const int entrant : game.seat) failures_in_row_[entrant] = 0;
      return;
    }
    const int entrant = game.seat[game.failed];
    const int failures = ++failures_in_row_[entrant];
    if (s_.keep_going || failures < s_.max_failures || !failing_player_.empty()) return;
    const Entrant& player = s_.identity.entrants[entrant];
    failing_player_ = protocol::ShowBytes(player.name) + " (" +
                      protocol::ShowBytes(player.command) + ") failed " + std::to_string(failures) +
                      " games in a row before its first shot, the last: " +
                      protocol::ShowBytes(game.detail.empty() ? game.reason : game.detail) +
                      " (--keep-going plays on; --resume continues the run)";
  }

  int OpenResults() {
    namespace fs = std::filesystem;
    const std::string& path = s_.results_path;
    const bool resume = s_.resume && fs::exists(path);
    // Step 1. A device or a pipe is no results file: reading it to its end
    // may never end.
    if (resume && !fs::is_regular_file(path)) {
      Say(path + " is not a regular file: nothing to resume");
      return 2;
    }
    // Step 2. The lock, before anything is read or written: a new file is
    // made only when none is there.
    std::string error;
    switch (lock_.Take(path, !resume, error)) {
      case ResultsLock::Outcome::kLocked:
        break;
      case ResultsLock::Outcome::kInUse:
        Say(InUse(path));
        return 2;
      case ResultsLock::Outcome::kExists:
        Say(path + " exists: --resume continues it; remove it to start anew");
        return 2;
      case ResultsLock::Outcome::kFailed:
        Say(error);
        return resume ? 2 : 1;
    }
    // Step 3. The games of the file resumed, or the header of a new one.
    try {
      if (resume) {
        const ResultsFile file = ReadResults(path);
        const std::string differs = WhatDiffers(file.header, s_.identity, s_.schedule);
        std::optional<int> grows_from;
        if (!differs.empty()) grows_from = GrowsFrom(file);
        if (!differs.empty() && !grows_from) {
          Say(path + " is another tournament: " + differs);
          return 2;
        }
        if (grows_from && *grows_from > s_.identity.games) {
          Say(path + " holds a run of " + std::to_string(*grows_from) +
              " games a pairing: a run grows, it does not shrink (--games " +
              std::to_string(s_.identity.games) + ")");
          return 2;
        }
        if (grows_from && !s_.identity.sprt.empty()) {
          Say(path +
              " holds a sequential test, which decides on its games in their order: it "
              "cannot grow from " +
              std::to_string(*grows_from) + " to " + std::to_string(s_.identity.games) + " games");
          return 2;
        }
        if (const Shard theirs = ShardOf(file.header); theirs != s_.shard) {
          Say(path + " holds " + ShardName(theirs) + ", this run " + ShardName(s_.shard));
          return 2;
        }
        if (file.torn_last_line) {
          Say("warning: dropped the torn last line of " + path);
          fs::resize_file(path, file.good_bytes);
        }
        if (file.duplicates > 0)
          Say("warning: " + std::to_string(file.duplicates) + " games found twice in " + path +
              " count once");
        // A run that grows: the header says the larger run, the games so
        // far stay (their seeds depend on their pair, not on the count).
        if (grows_from && !Grow(path, *grows_from)) return 1;
        for (const auto& [key, game] : file.games) standings_.Add(game);
        results_ = std::make_unique<record::RecordFile>(path, true);
      } else {
        results_ = std::make_unique<record::RecordFile>(path);
        results_->Write(record::LineText(HeaderLine(s_.identity, s_.schedule, s_.shard)));
      }
    } catch (const record::RecordError& e) {
      Say(e.what());
      return 1;
    } catch (const std::exception& e) {
      Say(e.what());
      return 2;
    }
    return 0;
  }

  // The games a pairing of the file's tournament when it is this one but
  // for --games; nothing when anything else differs.
  std::optional<int> GrowsFrom(const ResultsFile& file) const {
    Identity theirs = s_.identity;
    theirs.games = IdentityFromHeader(file.header).games;
    const Schedule schedule =
        MakeSchedule(static_cast<int>(theirs.entrants.size()), theirs.gauntlet, theirs.games);
    if (!WhatDiffers(file.header, theirs, schedule).empty()) return std::nullopt;
    return theirs.games;
  }

  // Rewrites the results file with this run's header over its games.
  bool Grow(const std::string& path, int from_games) {
    std::ifstream in(path, std::ios::binary);
    std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t header_end = old.find('\n');
    std::string error;
    if (!in.good() && !in.eof()) error = "cannot read " + path;
    if (error.empty() && header_end != std::string::npos &&
        lock_.Replace(path,
                      record::LineText(HeaderLine(s_.identity, s_.schedule, s_.shard)) + "\n" +
                          old.substr(header_end + 1),
                      error)) {
      Say(path + " grows from " + std::to_string(from_games) + " to " +
          std::to_string(s_.identity.games) + " games a pairing");
      return true;
    }
    Say(error.empty() ? path + " has no header line" : error);
    return false;
  }

  bool Launch(const GameKey& key) {
    // Step 1. The seats of the game's leg and its pair's secret.
    const std::array<int, 2> seat = s_.schedule.Seats(key);
    assert(s_.identity.shot_seeds == seeds::Derivation::kSecret);
    const seeds::Secret secret = GameSecret(s_.identity.seed, key.pairing, key.pair);
    // Step 2. curling-match with the two players (commands and names), the
    // game's number for its players' standard error, and the record; the
    // secret is handed over as it starts.
    std::vector<std::string> argv = {s_.match_program, "--quiet", "--json"};
    argv.insert(argv.end(), s_.game_options.begin(), s_.game_options.end());
    const Entrant& a = s_.identity.entrants[seat[0]];
    const Entrant& b = s_.identity.entrants[seat[1]];
    argv.insert(argv.end(), {"-a", a.command, "--name-a", a.name, "-b", b.command, "--name-b",
                             b.name, "--game-number", std::to_string(s_.schedule.GameNumber(key)),
                             "--record", records_.PathOf(key)});
    // From the pair's situation, when the tournament has a suite.
    if (const auto& suite = s_.identity.suite)
      argv.insert(argv.end(), {"--start", suite->path, "--start-index",
                               std::to_string(SituationOfPair(*suite, key.pair))});
    GameProcess worker;
    worker.key = key;
    worker.secret = secret;
    worker.seat = seat;
    std::string error;
    if (!StartGame(argv, worker, error)) {
      Say(error);
      return false;
    }
    running_[worker.output] = worker;
    return true;
  }

  // Waits for output of a running game, the end of one, a stop, or the next
  // progress line.
  bool Wait() {
    // Step 1. Whatever comes first.
    std::vector<pollfd> fds;
    for (const auto& [fd, worker] : running_) fds.push_back({fd, POLLIN, 0});
    fds.push_back({process::stop::WakeFd(), POLLIN, 0});
    const int ready = ::poll(fds.data(), fds.size(), 500);
    if (ready < 0 && errno != EINTR) {
      // Nothing to wait with: stop rather than spin.
      Say(std::string("cannot wait for games: ") + std::strerror(errno));
      StopAll();
      return false;
    }
    // Step 2. Output read; a game whose output ended is done. One that
    // writes more than a result can be is stopped.
    std::vector<int> done;
    for (const pollfd& p : fds) {
      if (ready <= 0 || p.fd == process::stop::WakeFd() ||
          !(p.revents & (POLLIN | POLLHUP | POLLERR)))
        continue;
      GameProcess& worker = running_.at(p.fd);
      if (!ReadOutput(worker)) done.push_back(p.fd);
      if (worker.overflowed && !worker.stopped) {
        StopGame(worker);
        worker.stopped = true;
      }
    }
    // Step 3. A game whose curling-match ended is done, even while something
    // it left behind holds its output open.
    for (auto& [fd, worker] : running_)
      if (std::find(done.begin(), done.end(), fd) == done.end() && HasEnded(worker))
        done.push_back(fd);
    for (const int fd : done) {
      GameProcess worker = std::move(running_.at(fd));
      running_.erase(fd);
      if (!Finish(worker)) return false;
    }
    return true;
  }

  // A game whose curling-match has ended: counted when it was played to
  // its end and its result can be trusted (see game_verdict.h).
  bool Finish(GameProcess& worker) {
    // Step 1. A game stopped with the run counts for nobody, silently.
    PlayedGame played;
    played.wait_status = ReapGame(worker);
    played.output = std::move(worker.text);
    played.overflowed = worker.overflowed;
    played.record_path = records_.PathOf(worker.key);
    if (Halted()) return true;
    // Step 2. Judged, then its record let go (removed unless kept).
    std::string why;
    const std::optional<GameOutcome> game =
        AcceptGame(played, worker.key, worker.secret, worker.seat, why);
    records_.Done(worker.key);
    if (!game) {
      Say("game " + std::to_string(s_.schedule.GameNumber(worker.key)) + " of " +
          std::to_string(s_.schedule.TotalGames()) + " (" +
          s_.identity.entrants[worker.seat[0]].name + " as A, " +
          s_.identity.entrants[worker.seat[1]].name + " as B) is not counted: " + why);
      return true;
    }
    // Step 3. Counted and kept.
    try {
      standings_.Add(*game);
      results_->Write(record::LineText(GameLine(*game, s_.identity.entrants)));
      CountFailures(*game);
    } catch (const record::RecordError& e) {
      StopAll();
      Say(e.what());
      return false;
    }
    CheckSprt();
    return true;
  }

  void CheckSprt() {
    if (!sequential_test_) return;
    sequential_test_->Update(standings_);
    sprt_ = sequential_test_->Result();
  }

  // Stops every running game; their curling-match processes kill their players.
  void StopAll() {
    for (auto& [fd, worker] : running_)
      if (!worker.stopped) {
        StopGame(worker);
        worker.stopped = true;
      }
  }

  const RunSettings& s_;
  RecordsFolder records_;
  ResultsLock lock_;
  Standings standings_;
  Progress progress_;
  std::unique_ptr<record::RecordFile> results_;
  std::map<int, GameProcess> running_;  // by output descriptor
  std::optional<SequentialTest> sequential_test_;
  std::optional<stats::SprtResult> sprt_;
  std::vector<int> failures_in_row_;  // per entrant: games failed before its first shot
  std::string failing_player_;        // the player that stopped the run, and why
};

}  // namespace

int RunTournament(const RunSettings& settings) { return TournamentRun(settings).PlayAll(); }

}  // namespace tournament
