/*
 * Names the two derivations and makes each shot's seed from whichever source a Seeding holds.
 */
#include "seeds/seeding.h"

#include "seeds/shot_seed.h"

namespace seeds {

const char* DerivationName(Derivation derivation) {
  return derivation == Derivation::kSecret ? "secret" : "public";
}

std::optional<Derivation> DerivationByName(std::string_view name) {
  for (const Derivation d : {Derivation::kSecret, Derivation::kPublic})
    if (name == DerivationName(d)) return d;
  return std::nullopt;
}

uint32_t Seeding::ShotSeedOf(int end, int shot) const {
  if (derivation() == Derivation::kSecret) return SecretShotSeed(secret(), end, shot);
  // The public derivation always passes game number 1, so its seeds depend only on the seed, the
  // end and the shot.
  return ShotSeed(seed(), kPublicGameNumber, end, shot);
}

}  // namespace seeds
