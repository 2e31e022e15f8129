/*
 * Builds CLI11 validators whose lambdas return an empty string when the text is accepted and a
 * one-line message otherwise, plus the helpers around parsing. Parse names the program, adds the
 * version flag and turns help, version and parse errors into exit statuses. Guarded turns escaping
 * exceptions into exit status 1. ParseSeed does no checking and depends on Seed having accepted
 * its text first.
 */
#include "cli/cli_checks.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>

#include "cli/exit_status.h"
#include "cli/suggestion.h"

namespace cli {
namespace {

bool AllDigits(const std::string& text) {
  // Empty text fails, so a lone "-" fails in WholeNumber.
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The finite number that the whole text reads as.
std::optional<double> Decimal(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  // strtod sets errno only on a range error, so it is cleared first.
  errno = 0;
  const double value = std::strtod(text.c_str(), &end);
  // The whole text must be consumed, so "1.5x" fails; "inf" and "nan" parse but fail isfinite, and
  // ERANGE also refuses underflow such as "1e-400".
  if (end != text.c_str() + text.size() || !std::isfinite(value) || errno == ERANGE)
    return std::nullopt;
  return value;
}

std::string Trimmed(double value) {
  // to_string gives six decimals: 2.5 becomes "2.500000", then "2.5"; 3.0 becomes "3.", then "3".
  std::string text = std::to_string(value);
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  return text;
}

}  // namespace

CLI::Validator WholeNumber(int low, int high) {
  const std::string range = std::to_string(low) + " to " + std::to_string(high);
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        // One leading minus is allowed; "+5" and "--5" fail the digit check.
        const std::string digits = text.starts_with('-') ? text.substr(1) : text;
        if (!AllDigits(digits)) return "'" + text + "' must be a whole number from " + range;
        errno = 0;
        // ERANGE catches digits beyond long long before the range comparison.
        const long long value = std::strtoll(text.c_str(), nullptr, 10);
        if (errno == ERANGE || value < low || value > high)
          return "'" + text + "' must be from " + range;
        return "";
      },
      "INT");
}

CLI::Validator PlayerVariable() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        // The name is the text up to the first '=', or all of it; "=x" gives an empty name and
        // fails.
        const std::string name = text.substr(0, text.find('='));
        return name.empty() || name.find_first_of(" \t\n") != std::string::npos
                   ? "'" + text + "' is not NAME or NAME=VALUE"
                   : "";
      },
      "NAME[=VALUE]");
}

CLI::Validator Seed() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        std::string problem =
            "'" + text + "' must be a whole number from 0 to 18446744073709551615, without a sign";
        if (!AllDigits(text)) return problem;
        errno = 0;
        // Only ERANGE matters here; AllDigits has already refused the signs that strtoull would
        // accept.
        std::strtoull(text.c_str(), nullptr, 10);
        return errno == ERANGE ? problem : "";
      },
      "SEED");
}

CLI::Validator Number(double low, double high, const std::string& low_text) {
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        const std::optional<double> value = Decimal(text);
        if (!value) return "'" + text + "' is not a finite number";
        if (*value < low) return "'" + text + "' is below " + low_text;
        if (*value > high) return "'" + text + "' is above " + Trimmed(high);
        return "";
      },
      "NUMBER");
}

uint64_t ParseSeed(const std::string& text) { return std::strtoull(text.c_str(), nullptr, 10); }

int Usage(const std::string& program, const std::string& message) {
  std::cerr << program << ": " << message << "\nRun with --help for usage.\n";
  return kExitUsage;
}

int Guarded(const std::string& program, const std::function<int()>& body) noexcept {
  try {
    return body();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: error: %s\n", program.c_str(), e.what());
  } catch (...) {
    std::fprintf(stderr, "%s: error: an unknown exception\n", program.c_str());
  }
  return kExitFailure;
}

std::optional<int> Parse(CLI::App& app, int argc, char** argv, const std::string& program,
                         const std::string& version) {
  // Step 1. The program's own name in its usage line, not the path it was
  // run by: --help reads the same wherever the program is.
  app.name(program);
  app.set_version_flag("--version", version);
  // std::min keeps argc 0 from skipping past argv; the arguments after the program's name go to
  // DidYouMean.
  const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  // Step 2. The arguments; a mistyped option gets the one meant.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    return kExitDone;
  } catch (const CLI::CallForVersion&) {
    std::cout << version << "\n";
    return kExitDone;
  } catch (const CLI::ParseError& e) {
    // The suggestion is appended to CLI11's own message.
    return Usage(program, e.what() + DidYouMean(app, args, e.what()));
  }
  return std::nullopt;
}

}  // namespace cli
