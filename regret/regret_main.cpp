// curling-regret ANSWERS PLAYER...: each player's last stones against the
// benchmark's best shots. Every player is asked for its shot on every
// position (a fresh process each, told the game's score so far as SCORE
// messages), and the shot is valued on the same samples as the stored best
// one, so that the loss is a paired difference. Nothing is searched again.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include "cli/cli_checks.h"
#include "cli/exit_status.h"
#include "cli/version.h"
#include "process/player_process.h"
#include "protocol/messages.h"
#include "regret/benchmark_file.h"

namespace {

using Clock = std::chrono::steady_clock;

// A loss above this counts as a position lost.
constexpr double kLostAbove = 0.1;
// Each side's clock at GO: the time of the ends left at the referee's pace
// (228 s an end), so that a player's own cap on a move decides its time.
constexpr int64_t kClockPerEndMs = 228'000;
constexpr auto kReadyWait = std::chrono::seconds(10);
constexpr auto kStall = std::chrono::seconds(1);

struct Entrant {
  std::string name;
  std::string command;
};

Entrant ParseEntrant(const std::string& text) {
  // NAME=COMMAND names a player; otherwise the command is its name.
  const size_t eq = text.find('=');
  const size_t space = text.find(' ');
  if (eq != std::string::npos && (space == std::string::npos || eq < space))
    return {text.substr(0, eq), text.substr(eq + 1)};
  return {text, text};
}

// The player's shot on the answer's position, or an error.
bool AskShot(const Entrant& entrant, const regret::Answer& answer, ShotVelocity& shot,
             int64_t& time_ms, std::string& error) {
  process::PlayerProcess player;
  const std::vector<std::string> argv = process::SplitCommandLine(entrant.command);
  if (argv.empty()) {
    error = "cannot split the command";
    return false;
  }
  if (!player.Start(argv, error)) return false;
  // Every message may wait for room up to the stall limit; a player that
  // does not read fails at its reply.
  const auto send = [&player](std::string_view message) {
    player.Send(message, Clock::now() + kStall);
  };
  send(protocol::kIsReady);
  const process::Reply ready =
      player.Read(&protocol::JudgeReadyOk, Clock::now() + kReadyWait, kStall);
  if (ready.wait != process::Wait::kReply) {
    error = "no READYOK";
    return false;
  }
  const GameState& s = answer.position.state;
  send(protocol::kNewGame);
  for (const int points : answer.position.earlier_ends) send(protocol::Score(points));
  send(protocol::Position(s));
  send(protocol::SetState(s.shot_num, s.current_end, s.last_end, true));
  const int64_t clock = kClockPerEndMs * (s.last_end - s.current_end + 1);
  const auto start = Clock::now();
  send(protocol::Go(clock, clock));
  const process::Reply reply =
      player.Read(&protocol::JudgeBestShot, start + std::chrono::milliseconds(clock), kStall);
  time_ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  send(protocol::kGameOver);
  player.Finish(std::chrono::seconds(1));
  if (reply.wait != process::Wait::kReply) {
    error = "no legal BESTSHOT: " + protocol::ShowBytes(reply.text);
    return false;
  }
  shot = reply.velocity;
  return true;
}

struct Row {
  std::vector<double> losses;
  int lost = 0;
  int beats = 0;
  std::vector<double> times;
};

int Run(int argc, char** argv) {
  CLI::App app{"Each player's loss on the hammer's last stone against the stored best shots."};
  std::string answers_path;
  std::vector<std::string> players;
  bool each = false;
  app.add_option("ANSWERS", answers_path, "the benchmark (curling-oracle search)")
      ->required()
      ->check(CLI::ExistingFile);
  app.add_option("PLAYER", players, "player commands, NAME=COMMAND to name one")->required();
  app.add_flag("--each", each, "each position's loss on standard error");
  if (const auto status =
          cli::Parse(app, argc, argv, "curling-regret", cli::ProgramVersion("curling-regret")))
    return *status;
  std::vector<regret::Answer> answers;
  try {
    answers = regret::ReadRows(answers_path, &regret::ParseAnswer);
  } catch (const std::exception& e) {
    std::cerr << "curling-regret: " << e.what() << '\n';
    return cli::kExitUsage;
  }
  if (answers.empty()) {
    std::cerr << "curling-regret: " << answers_path << ": no positions\n";
    return cli::kExitUsage;
  }
  std::printf(
      "%zu positions before the hammer's last stone; loss: the stored best shot's mean "
      "points less the player's, on the same %d samples\n\n",
      answers.size(), answers.front().value.samples);
  std::printf(
      "| Player | Mean loss (points an end) | Lost by more than %.1f | Beats the best | Median "
      "time |\n"
      "|---|---|---|---|---|\n",
      kLostAbove);
  int status = 0;
  for (const std::string& text : players) {
    const Entrant entrant = ParseEntrant(text);
    Row row;
    for (const regret::Answer& a : answers) {
      ShotVelocity shot{};
      int64_t time_ms = 0;
      std::string error;
      if (!AskShot(entrant, a, shot, time_ms, error)) {
        std::cerr << "curling-regret: " << entrant.name << " on " << a.position.id << ": " << error
                  << '\n';
        status = 1;
        break;
      }
      std::vector<int8_t> best(static_cast<size_t>(a.value.samples)), mine(best.size());
      regret::SamplePointsInto(a.position.state, a.best, a.set, 0, best);
      regret::SamplePointsInto(a.position.state, shot, a.set, 0, mine);
      const regret::Estimate loss = regret::PairedDifference(best, mine);
      row.losses.push_back(loss.mean);
      row.lost += loss.mean > kLostAbove ? 1 : 0;
      row.beats += loss.mean < 0.0 ? 1 : 0;
      row.times.push_back(static_cast<double>(time_ms));
      if (each)
        std::cerr << entrant.name << " " << a.position.id << ": loss " << loss.mean << " ± "
                  << loss.standard_error << " (" << time_ms << " ms)\n";
    }
    if (row.losses.size() != answers.size()) continue;
    const regret::Estimate mean = regret::Summarise(row.losses);
    std::sort(row.times.begin(), row.times.end());
    std::printf("| %s | %.3f ± %.3f | %d of %zu | %d of %zu | %.0f ms |\n", entrant.name.c_str(),
                mean.mean, mean.standard_error, row.lost, answers.size(), row.beats, answers.size(),
                row.times[row.times.size() / 2]);
    std::fflush(stdout);
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  return cli::Guarded("curling-regret", [argc, argv] { return Run(argc, argv); });
}
