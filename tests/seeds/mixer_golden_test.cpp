// The outputs of every user of the SplitMix64 mixer, pinned: the public shot
// seeds, the library's execution-error generator, curling-ai's generator and
// its stream seeds, and a tournament's game seeds. A change to the mixer, or
// to how a caller feeds it, changes every game played from these seeds.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ai/random.h"
#include "physics/random_error.h"
#include "seeds/shot_seed.h"
#include "tournament/schedule.h"

namespace {

// Hex, so that a failure prints what to pin.
std::string Hex(const std::vector<uint64_t>& values) {
  std::string text;
  // The buffer fits one entry exactly: "0x", sixteen hex digits and "ULL, " make 23 characters,
  // plus the terminating null.
  char buffer[24];
  for (const uint64_t v : values) {
    // Each value prints as a C++ literal, so a failing run's output can be pasted straight into
    // the expected values.
    std::snprintf(buffer, sizeof buffer, "0x%016llXULL, ", static_cast<unsigned long long>(v));
    text += buffer;
  }
  return text;
}

// Covers game seed 0, the all-ones seed and a spread of games, ends and shots, including the last
// shot of end 9.
TEST(MixerGolden, PublicShotSeeds) {
  struct Case {
    uint64_t game_seed;
    int game, end, shot;
    uint32_t seed;
  };
  const Case cases[] = {
      {0, 1, 0, 0, 2997846854u},
      {1, 1, 0, 0, 1153489756u},
      {1, 1, 9, 15, 2928208886u},
      {7, 2, 3, 4, 571254903u},
      {0xFFFFFFFFFFFFFFFFULL, 1, 7, 11, 256543848u},
      {0x0123456789ABCDEFULL, 5, 10, 0, 2470035913u},
  };
  for (const Case& c : cases)
    EXPECT_EQ(seeds::ShotSeed(c.game_seed, c.game, c.end, c.shot), c.seed)
        << c.game_seed << " " << c.game << " " << c.end << " " << c.shot;
  // Every shot of a whole game, folded, so that no end or shot escapes.
  uint64_t folded = 0;
  // The fold folded * 31 + seed wraps modulo 2^64 and depends on order. Swapping two shots' seeds,
  // or changing any one of the 160, changes this single pinned value.
  for (int end = 0; end < 10; ++end)
    for (int shot = 0; shot < 16; ++shot) folded = folded * 31 + seeds::ShotSeed(42, 1, end, shot);
  EXPECT_EQ(folded, 0xB4C117599F9BE6C7ULL) << Hex({folded});
}

// Four successive draws each for seeds 1, 42 and the largest 32-bit value.
TEST(MixerGolden, ExecutionErrorGenerator) {
  struct Case {
    uint32_t seed;
    std::vector<uint64_t> draws;
  };
  const std::vector<Case> cases = {
      {1,
       {0x1EA59F2878E51FB5ULL, 0xB2F683D11FA164F5ULL, 0x785A71C76B3F6E7DULL,
        0xEDB05F885FC7F353ULL}},
      {42,
       {0x9EB1C93DA1D6C282ULL, 0xEB8F09639C9A2981ULL, 0xC6EF7B499863F55DULL,
        0x72CD3E31793478B4ULL}},
      {0xFFFFFFFFu,
       {0xBE9CEBECBEAE9C5CULL, 0x9925577A51F39096ULL, 0xB122F11AA38C15C7ULL,
        0x35FDCA6B93BC8883ULL}},
  };
  for (const Case& c : cases) {
    // A fresh generator per case, so each list holds the first four draws after seeding.
    physics::RandomGenerator generator = physics::seeded_generator(c.seed);
    std::vector<uint64_t> draws(4);
    for (uint64_t& draw : draws) draw = generator.next();
    EXPECT_EQ(draws, c.draws) << c.seed << ": " << Hex(draws);
  }
}

TEST(MixerGolden, PlayerGeneratorAndStreamSeeds) {
  struct Case {
    uint64_t seed;
    std::vector<uint64_t> draws;
  };
  const std::vector<Case> cases = {
      {0,
       {0xE220A8397B1DCDAFULL, 0x6E789E6AA1B965F4ULL, 0x06C45D188009454FULL,
        0xF88BB8A8724C81ECULL}},
      {7,
       {0x63CBE1E459320DD7ULL, 0x044C3CD7F43C661CULL, 0xE6984080BAB12A02ULL,
        0x953AEB70673E29CBULL}},
      {0xFFFFFFFFFFFFFFFFULL,
       {0xE4D971771B652C20ULL, 0xE99FF867DBF682C9ULL, 0x382FF84CB27281E9ULL,
        0x6D1DB36CCBA982D2ULL}},
  };
  for (const Case& c : cases) {
    // As above, four draws from a freshly seeded generator; the seeds include 0 and all-ones.
    ai::Random random(c.seed);
    std::vector<uint64_t> draws(4);
    for (uint64_t& draw : draws) draw = random.Next();
    EXPECT_EQ(draws, c.draws) << c.seed << ": " << Hex(draws);
  }
  // StreamSeed is called with two and with three arguments. (5, 1), (5, 2) and (5, 1, 3) each
  // differ from another call in one argument, so each argument is pinned to change the result.
  const std::vector<uint64_t> streams = {ai::StreamSeed(0, 0), ai::StreamSeed(5, 1),
                                         ai::StreamSeed(5, 2), ai::StreamSeed(5, 1, 3),
                                         ai::StreamSeed(0xFFFFFFFFFFFFFFFFULL, 199, 7)};
  EXPECT_EQ(streams, (std::vector<uint64_t>{0x5A477C9129B874CBULL, 0xCE69FCE187C6EE2EULL,
                                            0x97B60C426934479EULL, 0x241A1B9D66AD336EULL,
                                            0xE0180807BFE1C789ULL}))
      << Hex(streams);
}

// Pins GameSeed over its three arguments, from all zeros to an all-ones first argument. Every
// pinned value here is below 2^53.
TEST(MixerGolden, TournamentGameSeeds) {
  const std::vector<uint64_t> seeds = {
      tournament::GameSeed(0, 0, 0), tournament::GameSeed(1, 0, 0), tournament::GameSeed(1, 2, 5),
      tournament::GameSeed(2026, 14, 99), tournament::GameSeed(0xFFFFFFFFFFFFFFFFULL, 1, 1)};
  EXPECT_EQ(seeds, (std::vector<uint64_t>{0x001DCBCBCE8552D5ULL, 0x00027302E22DF044ULL,
                                          0x0007A80F8A41996FULL, 0x001C07DDE8C9070EULL,
                                          0x001A11F4BB88A6F8ULL}))
      << Hex(seeds);
}

}  // namespace
