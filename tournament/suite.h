// A suite: situations that a tournament's games start from, one a pair.
// Pair k of every pairing plays situation k mod N (N situations, in the
// file's order), both of its games from it with the seats swapped. A suite
// is part of the tournament's identity: its file's name, a hash of its
// content and its count.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rules/rule_set.h"

namespace tournament {

struct Suite {
  std::string path;    // as given, to pass to each game
  std::string file;    // its file name, without folders: the same suite anywhere
  std::string hash;    // "fnv1a64:" and 16 hex digits, of its bytes
  int situations = 0;  // N

  bool operator==(const Suite&) const = default;
};

// FNV-1a, 64 bits, of `bytes`: "fnv1a64:" and 16 lowercase hex digits.
std::string ContentHash(std::string_view bytes);

// Reads and checks every situation of the suite at `path` (each of `rules`
// and playable in a game of `ends` ends); nullopt with `error` naming the
// file, the line and the field, else the suite.
std::optional<Suite> LoadSuite(const std::string& path, rules::RuleSet rules, int ends,
                               std::string& error);

// The situation that pair `pair` of every pairing plays.
inline int SituationOfPair(const Suite& suite, int pair) { return pair % suite.situations; }

}  // namespace tournament
