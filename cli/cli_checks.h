// Checks of command-line values shared by the referee's programs: each says
// in one line what is wrong with a value, so that bad usage exits 2 before
// any game starts.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace cli {

// A whole number from `low` to `high`.
CLI::Validator WholeNumber(int low, int high);

// A seed: 0 to 2^64 - 1, decimal digits without a sign.
CLI::Validator Seed();

// A variable passed to players: NAME or NAME=VALUE, the name not empty and
// without blanks or "=".
CLI::Validator PlayerVariable();

// A finite decimal number of at least `low` (that bound said as `low_text`)
// and at most `high`.
CLI::Validator Number(double low, double high, const std::string& low_text);

// A game seed read from text that Seed() accepted.
uint64_t ParseSeed(const std::string& text);

// Bad usage: one line naming the program and what is wrong, a pointer to
// --help, and exit status 2.
int Usage(const std::string& program, const std::string& message);

// Runs a program's body and returns its exit status; an exception that
// escapes it is reported in one line naming the program, with exit status 1,
// where it would otherwise abort the program with a core dump.
int Guarded(const std::string& program, const std::function<int()>& body) noexcept;

// Parses the command line. Returns the exit status when the program is done
// already (--help, --version: 0; bad usage: 2), nothing when it goes on.
std::optional<int> Parse(CLI::App& app, int argc, char** argv, const std::string& program,
                         const std::string& version);

}  // namespace cli
