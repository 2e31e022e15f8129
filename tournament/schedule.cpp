/*
 * Lays out a tournament's games and derives each pair's secret and its older public seed.
 * MakeSchedule fills the pairings and the pair count; Games walks them pair by pair across every
 * pairing; Holds filters by shard through PairIndex. Seats, GameNumber and the shard test all rest
 * on that same PairIndex, so both legs of a pair always fall in the same shard and get adjacent
 * game numbers.
 */
#include "tournament/schedule.h"

#include <array>
#include <cassert>
#include <initializer_list>

#include "seeds/siphash.h"
#include "seeds/split_mix.h"

namespace tournament {

std::vector<GameKey> Schedule::Games(const Shard& shard) const {
  std::vector<GameKey> games;
  // The pair is the outermost loop: with 3 pairings of 2 pairs, the order is pair 0 of pairings 0,
  // 1, 2, then pair 1 of each, both legs together.
  for (int pair = 0; pair < pairs_per_pairing; ++pair)
    for (int pairing = 0; pairing < static_cast<int>(pairings.size()); ++pairing)
      for (int leg = 0; leg < 2; ++leg)
        if (Holds({pairing, pair, leg}, shard)) games.push_back({pairing, pair, leg});
  return games;
}

int Schedule::PairIndex(const GameKey& key) const {
  // With 3 pairings, pair 1 of pairing 2 is index 1 * 3 + 2 = 5; in a shard count of 2 it belongs
  // to shard index 1.
  return key.pair * static_cast<int>(pairings.size()) + key.pairing;
}

bool Schedule::Holds(const GameKey& key, const Shard& shard) const {
  // The leg takes no part in the shard test, so a shard never splits a pair.
  return key.pairing >= 0 && key.pairing < static_cast<int>(pairings.size()) && key.pair >= 0 &&
         key.pair < pairs_per_pairing && (key.leg == 0 || key.leg == 1) &&
         PairIndex(key) % shard.count == shard.index;
}

std::array<int, 2> Schedule::Seats(const GameKey& key) const {
  assert(Holds(key));
  const Pairing& pairing = pairings[key.pairing];
  return key.leg == 0 ? std::array<int, 2>{pairing.first, pairing.second}
                      : std::array<int, 2>{pairing.second, pairing.first};
}

Schedule MakeSchedule(int entrants, bool gauntlet, int games) {
  assert(entrants >= 2 && games >= 1);
  Schedule schedule;
  // A gauntlet stops after i = 0, so only entrant 0 meets each other one; a round robin of 4
  // entrants gives 6 pairings.
  for (int i = 0; i < (gauntlet ? 1 : entrants); ++i)
    for (int j = i + 1; j < entrants; ++j) schedule.pairings.push_back({i, j});
  schedule.pairs_per_pairing = (games + 1) / 2;  // an odd count is rounded up to whole pairs
  return schedule;
}

seeds::Secret GameSecret(uint64_t run_seed, int pairing, int pair) {
  assert(pairing >= 0 && pair >= 0);
  seeds::SipKey key{};
  std::array<uint8_t, 13> message = {'g', 'a', 'm', 'e'};
  for (int i = 0; i < 8; ++i) key[i] = static_cast<uint8_t>(run_seed >> (8 * i));
  for (int i = 0; i < 4; ++i) {
    // Casting to uint32_t first gives each number exactly four defined bytes, even for large
    // values.
    message[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(pairing) >> (8 * i));
    message[8 + i] = static_cast<uint8_t>(static_cast<uint32_t>(pair) >> (8 * i));
  }
  seeds::Secret secret;
  for (uint8_t half = 0; half < 2; ++half) {
    message[12] = half;
    const uint64_t hash = seeds::SipHash24(key, message);
    for (int i = 0; i < 8; ++i) secret.bytes[8 * half + i] = static_cast<uint8_t>(hash >> (8 * i));
  }
  return secret;
}

uint64_t GameSeed(uint64_t tournament_seed, int pairing, int pair) {
  // SplitMix64's finaliser over the seed, then over each number in turn,
  // each folded in after the bits before it are mixed.
  uint64_t h = seeds::SplitMixFinal(tournament_seed + seeds::kGoldenGamma);
  for (uint64_t part : {static_cast<uint64_t>(pairing), static_cast<uint64_t>(pair)})
    h = seeds::SplitMixCombine(h, part);
  // Keeps the low 53 bits.
  return h & ((uint64_t{1} << 53) - 1);
}

}  // namespace tournament
