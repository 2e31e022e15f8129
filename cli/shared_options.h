// The options that several programs take, each declared here once: its
// spelling, the type name that --help shows and the values it takes. Every
// program adds them from here, so that one option reads the same everywhere;
// only what the option is for, in that program, is the program's own.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// What values an option takes.
enum class Values {
  kFlag,            // none: present or not
  kText,            // any text (a file, a folder)
  kWhole,           // a whole number from low to high
  kNumber,          // a finite decimal number from low to high
  kSeed,            // 0 to 2^64 - 1, decimal digits without a sign
  kPlayerVariable,  // NAME or NAME=VALUE
  kChoice,          // one of the names that the program passes
};

struct SharedOption {
  std::string_view names;      // as CLI11 takes them: "-o,--output"
  std::string_view type_name;  // shown after the names; "" for a flag
  Values values = Values::kText;
  double low = 0.0;  // the range of kWhole and kNumber
  double high = 0.0;
  std::string_view low_words = "";  // the low bound in a message, when not its digits
};

// The table: every shared option, once.
const std::vector<SharedOption>& SharedOptions();

// The values an option takes, as its help says them ("1 to 64"); "" when any
// value goes.
std::string RangeText(const SharedOption& option);

// --help's line of a shared option ends with this: what the option does in
// the program (`what`), then its range in brackets.
std::string SharedHelp(const SharedOption& option, const std::string& what);

// Each option of the table, added to `app` with `what` as its help; the value
// lands in the variable given.
CLI::Option* AddSeed(CLI::App& app, std::string& text, const std::string& what);
CLI::Option* AddSeed(CLI::App& app, uint64_t& seed, const std::string& what);
// -o,--output; `results_alias` keeps --results as another spelling of it.
CLI::Option* AddOutput(CLI::App& app, std::string& path, const std::string& what,
                       bool results_alias = false);
CLI::Option* AddMoveTime(CLI::App& app, int64_t& ms, const std::string& what);
// The move time of an analysis that a program runs: --move-time's values.
CLI::Option* AddAnalyseMoveTime(CLI::App& app, int64_t& ms, const std::string& what);
CLI::Option* AddThreads(CLI::App& app, int& threads, const std::string& what);
CLI::Option* AddConcurrency(CLI::App& app, int& count, const std::string& what);
CLI::Option* AddSamples(CLI::App& app, int& samples, const std::string& what);
CLI::Option* AddNoise(CLI::App& app, double& metres, const std::string& what);
CLI::Option* AddTime(CLI::App& app, double& seconds, const std::string& what);
CLI::Option* AddPlayerMemory(CLI::App& app, uint64_t& mib, const std::string& what);
CLI::Option* AddPlayerEnv(CLI::App& app, std::vector<std::string>& variables,
                          const std::string& what);
CLI::Option* AddRecords(CLI::App& app, std::string& dir, const std::string& what);
// --rules and --isolation: one of `names` (the rule sets', the isolation
// modes', as the rules name them).
CLI::Option* AddRules(CLI::App& app, std::string& name, const std::vector<std::string>& names,
                      const std::string& what);
CLI::Option* AddIsolation(CLI::App& app, std::string& mode, const std::vector<std::string>& names,
                          const std::string& what);
CLI::Option* AddPonder(CLI::App& app, bool& ponder, const std::string& what);
CLI::Option* AddQuiet(CLI::App& app, bool& quiet, const std::string& what);
CLI::Option* AddJson(CLI::App& app, bool& json, const std::string& what);

// The keys of a map of choices by name, for AddRules and AddIsolation.
template <typename Map>
std::vector<std::string> Names(const Map& by_name) {
  std::vector<std::string> names;
  names.reserve(by_name.size());
  for (const auto& [name, value] : by_name) names.push_back(name);
  return names;
}

}  // namespace cli
