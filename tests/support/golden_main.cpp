// Prints the hash of the golden shots for the library this program is linked
// with, and fails unless it is the recorded one: CTest runs it against builds
// of the library made with other compilers and optimisation levels.
#include <cinttypes>
#include <cstdio>

#include "tests/support/golden_shots.h"

int main() {
  const uint64_t hash = golden::hash_of_results();
  std::printf("golden hash 0x%016" PRIx64 ", recorded 0x%016" PRIx64 "\n", hash, golden::kHash);
  return hash == golden::kHash ? 0 : 1;
}
