/*
 * Suggests a long option for a mistyped one in a usage error. DidYouMean gathers every spelling of
 * the app and its subcommands through OptionSpellings and keeps those starting with "--". For each
 * unknown long argument before "--" that the error text names, it asks Closest. Closest scores
 * each name with EditDistance and returns the nearest one within a length-based allowance. The
 * first argument that gets a match gives the whole answer.
 */
#include "cli/suggestion.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace cli {

size_t EditDistance(const std::string& a, const std::string& b) {
  // Step 1. Rows of the table of distances between prefixes: the one two
  // back is for swaps.
  std::vector<size_t> before(b.size() + 1), previous(b.size() + 1), row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  // Step 2. Each prefix of `a` against each of `b`.
  for (size_t i = 1; i <= a.size(); ++i) {
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      row[j] = std::min({previous[j] + 1, row[j - 1] + 1, substitution});
      // The swap case: for "ab" against "ba", substitutions cost 2, but before[0] + 1 gives 1.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        row[j] = std::min(row[j], before[j - 2] + 1);
    }
    // Rotating the three rows leaves row holding stale values from two rows back; each pass writes
    // every one of its cells before reading them.
    before.swap(previous);
    previous.swap(row);
  }
  // When a is empty the loop never runs, and the distance is b.size() from the first row.
  return previous[b.size()];
}

std::string Closest(const std::string& typed, const std::vector<std::string>& known) {
  // typed keeps its dashes: "--move-tim" is 10 characters, 10 / 3 = 3, capped at 2; "--x" gets 1.
  const size_t allowed = std::min<size_t>(2, std::max<size_t>(1, typed.size() / 3));
  std::string best;
  size_t best_distance = std::numeric_limits<size_t>::max();
  for (const std::string& name : known) {
    const size_t distance = EditDistance(typed, name);
    // A strict < keeps the first of equally close names, so the order of known breaks ties.
    if (distance < best_distance) best = name, best_distance = distance;
  }
  return best_distance <= allowed ? best : "";
}

std::vector<std::string> OptionSpellings(const CLI::App& app) {
  std::vector<std::string> spellings;
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& name : option->get_lnames()) spellings.push_back("--" + name);
    for (const std::string& name : option->get_snames()) spellings.push_back("-" + name);
  }
  // The always-true filter returns every subcommand, so nested options count too; a spelling
  // shared by two of them appears twice.
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
    const std::vector<std::string> more = OptionSpellings(*sub);
    spellings.insert(spellings.end(), more.begin(), more.end());
  }
  return spellings;
}

std::string DidYouMean(const CLI::App& app, const std::vector<std::string>& args,
                       const std::string& error) {
  const std::vector<std::string> known = OptionSpellings(app);
  std::vector<std::string> long_names;
  std::copy_if(known.begin(), known.end(), std::back_inserter(long_names),
               [](const std::string& name) { return name.starts_with("--"); });
  for (const std::string& arg : args) {
    if (arg == "--") break;
    // A mistyped short option is a letter away from every other: no guess.
    if (!arg.starts_with("--")) continue;
    // "--move-tim=50" is the option "--move-tim".
    const std::string typed = arg.substr(0, arg.find('='));
    if (std::find(known.begin(), known.end(), typed) != known.end()) continue;
    if (error.find(typed) == std::string::npos) continue;
    if (const std::string meant = Closest(typed, long_names); !meant.empty())
      return " (did you mean " + meant + "?)";
  }
  return "";
}

}  // namespace cli
