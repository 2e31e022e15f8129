// "Did you mean": the option closest to a mistyped one.
#pragma once

#include <CLI/CLI.hpp>
#include <cstddef>
#include <string>
#include <vector>

namespace cli {

// The edit distance between two words: insertions, deletions, substitutions
// and swaps of two neighbouring characters, one each.
size_t EditDistance(const std::string& a, const std::string& b);

// Of `known`, the one closest to `typed`, when close enough to be what was
// meant (at most a third of its length, and 2, away); "" otherwise.
std::string Closest(const std::string& typed, const std::vector<std::string>& known);

// Every spelling of every option of `app` and of its subcommands, with its
// dashes: "-o", "--output", ...
std::vector<std::string> OptionSpellings(const CLI::App& app);

// For a usage error: " (did you mean --games?)" when an argument of `args`
// that the error names is an unknown long option close to one of `app`'s;
// "" otherwise.
std::string DidYouMean(const CLI::App& app, const std::vector<std::string>& args,
                       const std::string& error);

}  // namespace cli
