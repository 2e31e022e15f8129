#include "cli/shared_options.h"

#include <cassert>
#include <cmath>
#include <limits>

#include "cli/cli_checks.h"

namespace cli {
namespace {

// The table's rows, by name, for the functions that add them.
enum Row : size_t {
  kSeed,
  kOutput,
  kMoveTime,
  kAnalyseMoveTime,
  kThreads,
  kConcurrency,
  kNoise,
  kTime,
  kPlayerMemory,
  kPlayerEnv,
  kRecords,
  kRules,
  kIsolation,
  kPonder,
  kQuiet,
  kJson,
};

// A move's thinking time, of a player or of an analysis: from 1 ms to an
// hour. (0 is no time at all: a player that plays for the clock alone says
// so with a flag of its own.)
constexpr double kMaxMoveTimeMs = 3'600'000;

const std::vector<SharedOption> kTable = {
    {"--seed", "SEED", Values::kSeed},
    {"-o,--output", "FILE", Values::kText},
    {"--move-time", "MS", Values::kWhole, 1, kMaxMoveTimeMs},
    {"--analyse-move-time", "MS", Values::kWhole, 1, kMaxMoveTimeMs},
    // The searches' threads share a few counters; past 64 they only wait.
    {"--threads", "N", Values::kWhole, 1, 64},
    {"--concurrency", "N", Values::kWhole, 1, 1024},
    // Metres per axis: past the house's radius (1.83 m) every shot is a
    // lottery already, and the players that plan for the error take it up
    // to here, so that they can always be told the referee's.
    {"--noise", "METRES", Values::kNumber, 0, 2},
    {"--time", "SECONDS", Values::kNumber, 0.001, 1e7, "1 ms (0.001)"},
    {"--player-memory", "MIB", Values::kWhole, 0, 1 << 30},
    {"--player-env", "NAME[=VALUE]", Values::kPlayerVariable},
    {"--records", "DIR", Values::kText},
    {"--rules", "RULES", Values::kChoice},
    {"--isolation", "MODE", Values::kChoice},
    {"--ponder", "", Values::kFlag},
    {"--quiet", "", Values::kFlag},
    {"--json", "", Values::kFlag},
};

// A bound as people write it: 1000000, 0.001.
std::string Bound(double value) {
  if (value == std::floor(value) && std::fabs(value) < 1e15)
    return std::to_string(static_cast<long long>(value));
  std::string text = std::to_string(value);
  text.erase(text.find_last_not_of('0') + 1);
  return text;
}

// The row's check of a value; its description is empty, so that --help
// shows the table's type name alone.
std::optional<CLI::Validator> Check(const SharedOption& row) {
  std::optional<CLI::Validator> check;
  switch (row.values) {
    case Values::kWhole:
      check = WholeNumber(static_cast<int>(row.low), static_cast<int>(row.high));
      break;
    case Values::kNumber:
      check = Number(row.low, row.high,
                     row.low_words.empty() ? Bound(row.low) : std::string(row.low_words));
      break;
    case Values::kSeed:
      check = Seed();
      break;
    case Values::kPlayerVariable:
      check = PlayerVariable();
      break;
    case Values::kFlag:
    case Values::kText:
    case Values::kChoice:  // its names are the program's: checked where they are added
      break;
  }
  if (check) check->description("");
  return check;
}

template <typename T>
CLI::Option* AddRow(CLI::App& app, Row index, T& target, const std::string& what,
                    const std::string& more_names = "") {
  const SharedOption& row = kTable[index];
  assert(row.values != Values::kFlag);
  CLI::Option* option =
      app.add_option(std::string(row.names) + more_names, target, SharedHelp(row, what));
  option->type_name(std::string(row.type_name));
  if (const std::optional<CLI::Validator> check = Check(row)) option->check(*check);
  return option;
}

CLI::Option* AddFlag(CLI::App& app, Row index, bool& target, const std::string& what) {
  const SharedOption& row = kTable[index];
  assert(row.values == Values::kFlag);
  return app.add_flag(std::string(row.names), target, SharedHelp(row, what));
}

// One of `names`, said in the help; the names are checked as they are.
CLI::Option* AddChoice(CLI::App& app, Row index, std::string& name,
                       const std::vector<std::string>& names, const std::string& what) {
  std::string listed;
  for (const std::string& n : names) listed += (listed.empty() ? "" : ", ") + n;
  CLI::Option* option = AddRow(app, index, name, what + " (" + listed + ")");
  option->check(CLI::IsMember(names).description(""));
  return option;
}

}  // namespace

const std::vector<SharedOption>& SharedOptions() { return kTable; }

std::string RangeText(const SharedOption& option) {
  switch (option.values) {
    case Values::kWhole:
    case Values::kNumber:
      return Bound(option.low) + " to " + Bound(option.high);
    case Values::kSeed:
      return "0 to 2^64-1";
    case Values::kFlag:
    case Values::kText:
    case Values::kPlayerVariable:
    case Values::kChoice:
      break;
  }
  return "";
}

std::string SharedHelp(const SharedOption& option, const std::string& what) {
  const std::string range = RangeText(option);
  return range.empty() ? what : what + " (" + range + ")";
}

CLI::Option* AddSeed(CLI::App& app, std::string& text, const std::string& what) {
  return AddRow(app, kSeed, text, what);
}

CLI::Option* AddSeed(CLI::App& app, uint64_t& seed, const std::string& what) {
  return AddRow(app, kSeed, seed, what);
}

CLI::Option* AddOutput(CLI::App& app, std::string& path, const std::string& what,
                       bool results_alias) {
  return AddRow(app, kOutput, path, what, results_alias ? ",--results" : "");
}

CLI::Option* AddMoveTime(CLI::App& app, int64_t& ms, const std::string& what) {
  return AddRow(app, kMoveTime, ms, what);
}

CLI::Option* AddAnalyseMoveTime(CLI::App& app, int64_t& ms, const std::string& what) {
  return AddRow(app, kAnalyseMoveTime, ms, what);
}

CLI::Option* AddThreads(CLI::App& app, int& threads, const std::string& what) {
  return AddRow(app, kThreads, threads, what);
}

CLI::Option* AddConcurrency(CLI::App& app, int& count, const std::string& what) {
  return AddRow(app, kConcurrency, count, what);
}

CLI::Option* AddNoise(CLI::App& app, double& metres, const std::string& what) {
  return AddRow(app, kNoise, metres, what);
}

CLI::Option* AddTime(CLI::App& app, double& seconds, const std::string& what) {
  return AddRow(app, kTime, seconds, what);
}

CLI::Option* AddPlayerMemory(CLI::App& app, uint64_t& mib, const std::string& what) {
  return AddRow(app, kPlayerMemory, mib, what);
}

CLI::Option* AddPlayerEnv(CLI::App& app, std::vector<std::string>& variables,
                          const std::string& what) {
  return AddRow(app, kPlayerEnv, variables, what);
}

CLI::Option* AddRecords(CLI::App& app, std::string& dir, const std::string& what) {
  return AddRow(app, kRecords, dir, what);
}

CLI::Option* AddPonder(CLI::App& app, bool& ponder, const std::string& what) {
  return AddFlag(app, kPonder, ponder, what);
}

CLI::Option* AddQuiet(CLI::App& app, bool& quiet, const std::string& what) {
  return AddFlag(app, kQuiet, quiet, what);
}

CLI::Option* AddJson(CLI::App& app, bool& json, const std::string& what) {
  return AddFlag(app, kJson, json, what);
}

CLI::Option* AddRules(CLI::App& app, std::string& name, const std::vector<std::string>& names,
                      const std::string& what) {
  return AddChoice(app, kRules, name, names, what);
}

CLI::Option* AddIsolation(CLI::App& app, std::string& mode, const std::vector<std::string>& names,
                          const std::string& what) {
  return AddChoice(app, kIsolation, mode, names, what);
}

}  // namespace cli
