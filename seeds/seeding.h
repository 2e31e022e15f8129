// How one game makes its shots' seeds: from a secret drawn for it, which
// nobody can predict, or from a public seed, which anyone who knows it can.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "seeds/secret.h"

namespace seeds {

enum class Derivation { kSecret, kPublic };

// "secret" or "public", as records write it.
const char* DerivationName(Derivation derivation);
std::optional<Derivation> DerivationByName(std::string_view name);

// The public derivation's game number: a game is fixed by its seed alone.
inline constexpr int kPublicGameNumber = 1;

class Seeding {
 public:
  // The public seed 1, as before secrets: whoever plays a game for others
  // sets a secret (curling-match draws one unless told a seed).
  Seeding() = default;
  static Seeding FromSeed(uint64_t seed) { return Seeding(seed); }
  static Seeding FromSecret(const Secret& secret) { return Seeding(secret); }

  Derivation derivation() const {
    return std::holds_alternative<Secret>(source_) ? Derivation::kSecret : Derivation::kPublic;
  }
  // The public seed; only for the public derivation.
  uint64_t seed() const { return std::get<uint64_t>(source_); }
  // The secret; only for the secret derivation.
  const Secret& secret() const { return std::get<Secret>(source_); }

  // The seed of a shot's execution error: never 0.
  uint32_t ShotSeedOf(int end, int shot) const;

 private:
  explicit Seeding(std::variant<uint64_t, Secret> source) : source_(source) {}
  std::variant<uint64_t, Secret> source_ = uint64_t{1};
};

}  // namespace seeds
