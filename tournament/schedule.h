// Which games a tournament plays, in which order, with which seeds.
//
// Games come in pairs: both games of a pair have the same secret (so the
// same execution errors) with the seats swapped. Leg 0 of a pair seats the
// pairing's first player as A (who throws first and has no hammer in the
// first end), leg 1 seats it as B.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "seeds/secret.h"

namespace tournament {

struct Pairing {
  int first = 0;   // entrant index
  int second = 0;  // entrant index
};

struct GameKey {
  int pairing = 0;
  int pair = 0;  // within the pairing
  int leg = 0;   // 0: the first player is A; 1: it is B
  auto operator<=>(const GameKey&) const = default;
};

// The part of a schedule that one run plays: the pairs whose position in
// schedule order is `index` modulo `count`, both games of a pair together.
// Count 1 is the whole schedule.
struct Shard {
  int index = 0;
  int count = 1;

  bool Whole() const { return count == 1; }
  bool operator==(const Shard&) const = default;
};

struct Schedule {
  std::vector<Pairing> pairings;
  int pairs_per_pairing = 0;

  int TotalGames() const { return 2 * pairs_per_pairing * static_cast<int>(pairings.size()); }
  // Every game of `shard`, pairs in schedule order (pair 0 of every
  // pairing, then pair 1, ...) and both legs of a pair together.
  std::vector<GameKey> Games(const Shard& shard = {}) const;
  // The position of a pair in schedule order.
  int PairIndex(const GameKey& key) const;
  // Whether `key` is a game of this schedule, and of `shard`.
  bool Holds(const GameKey& key, const Shard& shard = {}) const;
  // The entrant index seated A and the one seated B in game `key`.
  std::array<int, 2> Seats(const GameKey& key) const;
  // Where people find game `key`: its place in schedule order, from 1.
  int GameNumber(const GameKey& key) const { return 2 * PairIndex(key) + key.leg + 1; }
};

// Round robin among `entrants`, or the first against each other one.
// `games` per pairing, rounded up to whole pairs.
Schedule MakeSchedule(int entrants, bool gauntlet, int games);

// The secret of a pair's two games, from the run's seed, the pairing and the
// pair: SipHash-2-4 keyed by the run seed (its 8 bytes little-endian, then 8
// zero bytes) over "game", the pairing and the pair (4 bytes each, little-
// endian) and a last byte, 0 for the secret's first 8 bytes and 1 for its
// last 8 (each hash little-endian). Nobody can tell it without the run seed.
seeds::Secret GameSecret(uint64_t run_seed, int pairing, int pair);

// The public game seed that a pair's games had before results format 4,
// from the tournament seed, the pairing and the pair; below 2^53, so that
// every JSON reader keeps it exact. Results files of those formats are read
// still.
uint64_t GameSeed(uint64_t tournament_seed, int pairing, int pair);

}  // namespace tournament
