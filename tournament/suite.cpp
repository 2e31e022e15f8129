/*
 * Loads a suite by reading its file twice: record::ReadSituations reads and checks the situations,
 * then the raw bytes are read again and hashed with ContentHash, so the Suite carries the path as
 * given, the bare file name, that hash and the situation count.
 */
#include "tournament/suite.h"

#include <cassert>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "record/situation_json.h"

namespace tournament {

std::string ContentHash(std::string_view bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes) {
    // The cast keeps bytes above 0x7F at 128..255 rather than sign-extending them.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  // The 8 prefix characters, 16 hex digits and the terminator need 25 bytes.
  char text[32];
  std::snprintf(text, sizeof text, "fnv1a64:%016llx", static_cast<unsigned long long>(hash));
  return text;
}

std::optional<Suite> LoadSuite(const std::string& path, rules::RuleSet rules, int ends,
                               std::string& error) {
  // Step 1. Every situation, checked.
  const std::vector<rules::Situation> situations = record::ReadSituations(path, rules, ends, error);
  if (situations.empty()) return std::nullopt;
  // Step 2. Its identity: the file's name and a hash of the bytes just read.
  std::ifstream file(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (!file && !file.eof()) {
    error = path + ": cannot read it";
    return std::nullopt;
  }
  Suite suite{path, std::filesystem::path(path).filename().string(), ContentHash(bytes),
              static_cast<int>(situations.size())};
  assert(suite.situations > 0);
  return suite;
}

}  // namespace tournament
