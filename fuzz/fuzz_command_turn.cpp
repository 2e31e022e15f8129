// One turn of the command loop: arbitrary bytes as the message, against an
// arbitrary live state, with the fake simulator so that a "GO" is fast. It
// must not crash or invoke undefined behaviour, and must write nothing
// outside the player's state (guard bytes on both sides).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "player/command_loop.h"
#include "tests/support/fake_simulator.h"

namespace {

struct Discard final : player::ProtocolOutput {
  void Reply(std::string_view reply) override {
    if (reply.empty()) std::abort();  // every reply has content
  }
  void GameOver() override {}
  void Unrecognised(std::string_view) override {}
};

constexpr unsigned char kGuard = 0xA5;

struct Guarded {
  unsigned char before[64];
  player::PlayerState player;
  unsigned char after[64];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fake::reset();
  Guarded guarded;
  std::memset(guarded.before, kGuard, sizeof guarded.before);
  std::memset(guarded.after, kGuard, sizeof guarded.after);
  player::PlayerState& player = guarded.player;

  const size_t head = sizeof(GameState) + sizeof player.time_left + sizeof player.random_state;
  if (size < head) return 0;
  std::memcpy(&player.live, data, sizeof(GameState));
  std::memcpy(player.time_left, data + sizeof(GameState), sizeof player.time_left);
  std::memcpy(&player.random_state, data + sizeof(GameState) + sizeof player.time_left,
              sizeof player.random_state);
  data += head;
  size -= head;

  // What one read could deliver: at most the buffer, cut at a zero byte.
  char buffer[player::kInputBufferSize] = {};
  std::memcpy(buffer, data, size < sizeof buffer ? size : sizeof buffer);
  Discard output;
  player::HandleMessage(player, player::MessageText(buffer, sizeof buffer), output);

  for (unsigned char b : guarded.before)
    if (b != kGuard) std::abort();
  for (unsigned char b : guarded.after)
    if (b != kGuard) std::abort();
  return 0;
}
