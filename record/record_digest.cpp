#include "record/record_digest.h"

#include <cstdint>
#include <cstdio>
#include <span>

#include "seeds/siphash.h"

namespace record {
namespace {

using Json = nlohmann::ordered_json;

// The key is public: the digest tells records apart, it keeps no secret.
constexpr seeds::SipKey kDigestKey = {'c', 'u', 'r', 'l', 'i', 'n', 'g', ' ',
                                      'r', 'e', 'c', 'o', 'r', 'd', ' ', '1'};

// The part of a line that decides the game, or null for a line that does not.
Json DecidingPart(const Json& line) {
  const std::string type = line.value("type", "");
  if (type == "match") {
    Json part = Json::object();
    for (const char* key : {"options", "start"})
      if (line.contains(key)) part[key] = line[key];
    return part;
  }
  if (type == "placement" || type == "shot") {
    Json part = line;
    part.erase("time_ms");
    return part;
  }
  if (type == "secret") return line;
  return nullptr;
}

}  // namespace

std::string RecordDigest(const MatchRecord& record) {
  // Step 1. The deciding part of each line, one JSON text a line.
  std::string message;
  for (const Json& line : record.lines) {
    const Json part = DecidingPart(line);
    if (part.is_null()) continue;
    message += part.dump();
    message += '\n';
  }
  // Step 2. Its hash, as hex.
  const uint64_t hash = seeds::SipHash24(
      kDigestKey, std::span(reinterpret_cast<const uint8_t*>(message.data()), message.size()));
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

}  // namespace record
