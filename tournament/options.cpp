/*
 * Turns the text of the --sprt and --shard options into values, or into nothing with `error` set
 * to one line. ParseSprt splits the text at commas into NAME=NUMBER items and checks the result as
 * a whole once every item is read. ParseShard splits at the first slash and reads each half
 * through Digits.
 */
#include "tournament/options.h"

#include <cstdlib>

namespace tournament {
namespace {

// A whole number written as 1 to 7 decimal digits, or nothing.
std::optional<int> Digits(const std::string& text) {
  // Seven digits at most keep the value at or below 9999999, so atoi cannot overflow an int.
  if (text.empty() || text.size() > 7) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  return std::atoi(text.c_str());
}

}  // namespace

std::optional<stats::SprtParameters> ParseSprt(const std::string& text, std::string& error) {
  stats::SprtParameters p;
  bool elo0 = false, elo1 = false;
  size_t start = 0;
  // The loop runs while start is at or before the end, so empty text or a trailing comma yields an
  // empty item, which fails as not NAME=NUMBER: for "elo0=0,elo1=5," the last item is "".
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    const std::string item = text.substr(start, end - start);
    const size_t eq = item.find('=');
    const std::string key = item.substr(0, eq);
    char* rest = nullptr;
    const double value = eq == std::string::npos ? 0.0 : std::strtod(item.c_str() + eq + 1, &rest);
    // strtod must read at least one character and stop at the item's end, so "elo0=" and "elo0=5x"
    // are refused.
    if (eq == std::string::npos || rest == item.c_str() + eq + 1 || *rest != '\0') {
      error = "--sprt: '" + item + "' is not NAME=NUMBER";
      return std::nullopt;
    }
    // A key given twice keeps its last value; alpha and beta keep SprtParameters' defaults when
    // absent.
    if (key == "elo0")
      p.elo0 = value, elo0 = true;
    else if (key == "elo1")
      p.elo1 = value, elo1 = true;
    else if (key == "alpha")
      p.alpha = value;
    else if (key == "beta")
      p.beta = value;
    else {
      error = "--sprt: unknown '" + key + "' (elo0, elo1, alpha, beta)";
      return std::nullopt;
    }
    start = end + 1;
  }
  if (!elo0 || !elo1) {
    error = "--sprt needs elo0 and elo1";
    return std::nullopt;
  }
  if (auto problem = stats::CheckSprtParameters(p)) {
    error = "--sprt: " + *problem;
    return std::nullopt;
  }
  return p;
}

std::optional<Shard> ParseShard(const std::string& text, std::string& error) {
  const size_t slash = text.find('/');
  const std::optional<int> index =
      slash == std::string::npos ? std::nullopt : Digits(text.substr(0, slash));
  const std::optional<int> count =
      slash == std::string::npos ? std::nullopt : Digits(text.substr(slash + 1));
  if (!index || !count || *count < 1 || *count > 1'000'000 || *index >= *count) {
    error = "--shard: '" + text + "' is not I/N with N from 1 to 1000000 and I from 0 to N - 1";
    return std::nullopt;
  }
  return Shard{*index, *count};
}

}  // namespace tournament
