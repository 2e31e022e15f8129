// Where the shots' seeds come from: the keyed hash against its authors'
// published vectors, secrets as text and as drawn, the two derivations of a
// shot's seed, and a secret handed to a program through its environment.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "seeds/secret.h"
#include "seeds/secret_handover.h"
#include "seeds/seeding.h"
#include "seeds/shot_seed.h"
#include "seeds/siphash.h"

namespace {

// SipHash-2-4 of the messages 00, 00 01, ... 00 01 .. 3e (n bytes for n = 0
// to 63) under the key 00 01 .. 0f: the 64 reference vectors of its authors,
// each read as a little-endian number.
constexpr std::array<uint64_t, 64> kReferenceVectors = {
    0x726fdb47dd0e0e31ULL, 0x74f839c593dc67fdULL, 0x0d6c8009d9a94f5aULL, 0x85676696d7fb7e2dULL,
    0xcf2794e0277187b7ULL, 0x18765564cd99a68dULL, 0xcbc9466e58fee3ceULL, 0xab0200f58b01d137ULL,
    0x93f5f5799a932462ULL, 0x9e0082df0ba9e4b0ULL, 0x7a5dbbc594ddb9f3ULL, 0xf4b32f46226bada7ULL,
    0x751e8fbc860ee5fbULL, 0x14ea5627c0843d90ULL, 0xf723ca908e7af2eeULL, 0xa129ca6149be45e5ULL,
    0x3f2acc7f57c29bdbULL, 0x699ae9f52cbe4794ULL, 0x4bc1b3f0968dd39cULL, 0xbb6dc91da77961bdULL,
    0xbed65cf21aa2ee98ULL, 0xd0f2cbb02e3b67c7ULL, 0x93536795e3a33e88ULL, 0xa80c038ccd5ccec8ULL,
    0xb8ad50c6f649af94ULL, 0xbce192de8a85b8eaULL, 0x17d835b85bbb15f3ULL, 0x2f2e6163076bcfadULL,
    0xde4daaaca71dc9a5ULL, 0xa6a2506687956571ULL, 0xad87a3535c49ef28ULL, 0x32d892fad841c342ULL,
    0x7127512f72f27cceULL, 0xa7f32346f95978e3ULL, 0x12e0b01abb051238ULL, 0x15e034d40fa197aeULL,
    0x314dffbe0815a3b4ULL, 0x027990f029623981ULL, 0xcadcd4e59ef40c4dULL, 0x9abfd8766a33735cULL,
    0x0e3ea96b5304a7d0ULL, 0xad0c42d6fc585992ULL, 0x187306c89bc215a9ULL, 0xd4a60abcf3792b95ULL,
    0xf935451de4f21df2ULL, 0xa9538f0419755787ULL, 0xdb9acddff56ca510ULL, 0xd06c98cd5c0975ebULL,
    0xe612a3cb9ecba951ULL, 0xc766e62cfcadaf96ULL, 0xee64435a9752fe72ULL, 0xa192d576b245165aULL,
    0x0a8787bf8ecb74b2ULL, 0x81b3e73d20b49b6fULL, 0x7fa8220ba3b2eceaULL, 0x245731c13ca42499ULL,
    0xb78dbfaf3a8d83bdULL, 0xea1ad565322a1a0bULL, 0x60e61c23a3795013ULL, 0x6606d7e446282b93ULL,
    0x6ca4ecb15c5f91e1ULL, 0x9f626da15c9625f3ULL, 0xe51b38608ef25f57ULL, 0x958a324ceb064572ULL,
};

// Bytes 0, 1, 2 and so on in order. Its hex is 000102…0f, so the secret holds 16 bytes and doubles
// as the reference key 00 01 .. 0f.
seeds::Secret CountingSecret() {
  seeds::Secret secret;
  for (size_t i = 0; i < secret.bytes.size(); ++i) secret.bytes[i] = static_cast<uint8_t>(i);
  return secret;
}

TEST(SipHash24, GivesTheReferenceVectorsOfItsAuthors) {
  const seeds::SipKey key = CountingSecret().bytes;
  // The message starts empty and gains byte n only after vector n is checked, so check n hashes
  // the n bytes 00 .. n-1.
  std::vector<uint8_t> message;
  for (size_t n = 0; n < kReferenceVectors.size(); ++n) {
    EXPECT_EQ(seeds::SipHash24(key, message), kReferenceVectors[n]) << n << " bytes";
    message.push_back(static_cast<uint8_t>(n));
  }
  EXPECT_EQ(kReferenceVectors[0], 0x726fdb47dd0e0e31ULL);  // the empty message
}

TEST(Secret, ReadsBackFromItsHexAndRefusesAnyOtherText) {
  const seeds::Secret counting = CountingSecret();
  EXPECT_EQ(seeds::Hex(counting), "000102030405060708090a0b0c0d0e0f");
  // Twenty freshly drawn secrets must come back unchanged through Hex and SecretFromHex.
  for (int i = 0; i < 20; ++i) {
    const seeds::Secret drawn = seeds::DrawSecret();
    EXPECT_EQ(seeds::SecretFromHex(seeds::Hex(drawn)), drawn);
  }
  // Upper-case digits read back as well.
  EXPECT_EQ(seeds::SecretFromHex("00CF3BA3E3CC6CC2887CA4115725F521"), counting);
  // The refused texts are: empty text, 31 and 33 digits, a non-hex digit, a space in place of the
  // first digit, and a 0x prefix, which keeps the length at 32 but puts an x among the digits.
  for (const std::string text :
       {"", "000102030405060708090a0b0c0d0e0", "000102030405060708090a0b0c0d0e0f0",
        "000102030405060708090a0b0c0d0e0g", " 00102030405060708090a0b0c0d0e0f",
        "0x0102030405060708090a0b0c0d0e0f"})
    EXPECT_FALSE(seeds::SecretFromHex(text).has_value()) << text;
}

TEST(Secret, EveryDrawIsNew) {
  // Sets drop repeats, so a size of 100 after 100 draws means no secret and no seed came up twice.
  std::set<std::string> secrets;
  std::set<uint64_t> seeds_drawn;
  for (int i = 0; i < 100; ++i) {
    secrets.insert(seeds::Hex(seeds::DrawSecret()));
    seeds_drawn.insert(seeds::DrawSeed());
  }
  EXPECT_EQ(secrets.size(), 100u);
  EXPECT_EQ(seeds_drawn.size(), 100u);
}

TEST(ShotSeed, FixedAndNeverZero) {
  // Pinned: every record's seeds, and so every game replayed from its seed,
  // depend on these values.
  EXPECT_EQ(seeds::ShotSeed(1, 1, 0, 0), 1153489756u);
  // Game seed 7 at end 9, shot 15. The next lines check that changing the shot, changing the game
  // seed, or swapping end and shot gives a different seed.
  EXPECT_EQ(seeds::ShotSeed(7, 1, 9, 15), 2982158454u);
  EXPECT_NE(seeds::ShotSeed(1, 1, 0, 0), seeds::ShotSeed(1, 1, 0, 1));
  EXPECT_NE(seeds::ShotSeed(1, 1, 0, 0), seeds::ShotSeed(2, 1, 0, 0));
  EXPECT_NE(seeds::ShotSeed(1, 1, 1, 0), seeds::ShotSeed(1, 1, 0, 1));
  // All 160 shots of game 1 under game seed 0 must give a nonzero seed.
  for (int end = 0; end < 10; ++end)
    for (int shot = 0; shot < 16; ++shot) EXPECT_NE(seeds::ShotSeed(0, 1, end, shot), 0u);
}

TEST(SecretShotSeed, FixedByTheSecretDistinctForEachShotAndNeverZero) {
  // Pinned, as tools/shot_seeds.py computes them: records of secret games
  // are checked against these values.
  const seeds::Secret counting = CountingSecret();
  EXPECT_EQ(seeds::SecretShotSeed(counting, 0, 0), 4176247979u);
  EXPECT_EQ(seeds::SecretShotSeed(counting, 9, 15), 2983927584u);
  EXPECT_EQ(seeds::SecretShotSeed(counting, 12, 3), 3805260710u);
  // A second, freshly drawn secret, against which the counting secret's seeds are compared below.
  const seeds::Secret other = seeds::DrawSecret();
  std::set<uint32_t> seen;
  int same_under_both = 0;
  // Twelve ends of 16 shots give 192 seeds, which must all be nonzero and distinct. Against the
  // drawn secret, at most one of the 192 may coincide, which leaves room for a chance match.
  for (int end = 0; end < 12; ++end)
    for (int shot = 0; shot < 16; ++shot) {
      const uint32_t seed = seeds::SecretShotSeed(counting, end, shot);
      EXPECT_NE(seed, 0u);
      seen.insert(seed);
      // The comparison's bool adds 1 for each shot whose seed both secrets share.
      same_under_both += seeds::SecretShotSeed(other, end, shot) == seed;
    }
  EXPECT_EQ(seen.size(), 12u * 16u);
  EXPECT_LE(same_under_both, 1);
}

// A public Seeding gives what ShotSeed gives for game 1. The default seed 1 reproduces ShotSeed(1,
// 1, 0, 0), and FromSeed(7) reproduces ShotSeed(7, 1, 9, 15), both pinned above. The secret
// Seeding reproduces SecretShotSeed(counting, 9, 15).
TEST(Seeding, PublicIsTheSeedsOfOldAndSecretTheSecretsOwn) {
  const seeds::Seeding by_default;
  EXPECT_EQ(by_default.derivation(), seeds::Derivation::kPublic);
  EXPECT_EQ(by_default.seed(), 1u);
  const seeds::Seeding seven = seeds::Seeding::FromSeed(7);
  EXPECT_EQ(seven.derivation(), seeds::Derivation::kPublic);
  EXPECT_EQ(by_default.ShotSeedOf(0, 0), 1153489756u);
  EXPECT_EQ(seven.ShotSeedOf(9, 15), 2982158454u);
  const seeds::Seeding secret = seeds::Seeding::FromSecret(CountingSecret());
  EXPECT_EQ(secret.derivation(), seeds::Derivation::kSecret);
  EXPECT_EQ(secret.secret(), CountingSecret());
  EXPECT_EQ(secret.ShotSeedOf(9, 15), 2983927584u);
  // Each derivation's name reads back to it, and the lookup refuses "Secret", so a capitalised
  // name does not match.
  for (const seeds::Derivation d : {seeds::Derivation::kSecret, seeds::Derivation::kPublic})
    EXPECT_EQ(seeds::DerivationByName(seeds::DerivationName(d)), d);
  EXPECT_FALSE(seeds::DerivationByName("Secret").has_value());
}

TEST(SecretHandOver, ReachesTheEnvironmentWhileItLivesAndIsTakenOutOfIt) {
  const seeds::Secret secret = seeds::DrawSecret();
  std::string error;
  // Stops the test if the variable is already set, since every later check relies on its absence.
  ASSERT_EQ(::getenv(seeds::kSecretVariable), nullptr);
  {
    // While hand_over lives, the variable holds the secret's hex text.
    const seeds::SecretHandOver hand_over(secret);
    ASSERT_NE(::getenv(seeds::kSecretVariable), nullptr);
    EXPECT_EQ(std::string(::getenv(seeds::kSecretVariable)), seeds::Hex(secret));
    // Taken: the secret, and the variable gone.
    EXPECT_EQ(seeds::TakeHandedOverSecret(error), secret);
    EXPECT_EQ(error, "");
    EXPECT_EQ(::getenv(seeds::kSecretVariable), nullptr);
  }
  // The variable stays unset after hand_over is destroyed. Taking with nothing set yields no
  // secret and no error text, so absence is not an error.
  EXPECT_EQ(::getenv(seeds::kSecretVariable), nullptr);
  EXPECT_FALSE(seeds::TakeHandedOverSecret(error).has_value());
  EXPECT_EQ(error, "");
  // A value that is no secret is refused, and gone too.
  ::setenv(seeds::kSecretVariable, "not a secret", 1);
  EXPECT_FALSE(seeds::TakeHandedOverSecret(error).has_value());
  EXPECT_NE(error.find("is not a secret"), std::string::npos) << error;
  EXPECT_EQ(::getenv(seeds::kSecretVariable), nullptr);
}

}  // namespace
