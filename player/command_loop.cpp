#include "player/command_loop.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <sstream>

#include "player/decide_shot.h"
#include "player/process_clock.h"
#include "protocol/messages.h"
#include "rules/sheet.h"

namespace {

constexpr float kOpeningX = sheet::kTee.x;  // on the centre line
constexpr float kOpeningY = 7.0f;

// Formatted extraction that leaves the destination alone when it fails: the
// stream writes 0 or a limit on failure, and any nonzero number into a bool.
template <typename T>
void Extract(std::istream& in, T& destination) {
  T value{};
  if (in >> value) destination = value;
}

void ExtractFlag(std::istream& in, uint8_t& destination) {
  bool value = false;
  if (in >> value) destination = value ? 1 : 0;
}

void Go(PlayerState& player, std::istream& in, ProtocolOutput& output) {
  Extract(in, player.time_left[0]);
  Extract(in, player.time_left[1]);
  const int32_t start_clock = ProcessClockMilliseconds();
  if (player.live.shot_num == 0) {
    const int32_t number = NextOpeningRandom(player.random_state);
    player.target = ShotTarget{kOpeningX, kOpeningY, static_cast<uint8_t>(number & 1)};
  } else {
    player.target = DecideShot(player.live, player.time_left, start_clock);
  }
  CreateShot(player.target, &player.velocity);
  output.Reply(FormatBestShot(player.velocity));
}

class StandardOutput final : public ProtocolOutput {
 public:
  void Reply(std::string_view reply) override {
    while (::write(STDOUT_FILENO, reply.data(), reply.size()) < 0 && errno == EINTR) {
    }
  }
  void GameOver() override { std::cout << std::endl; }
  void Unrecognised(std::string_view text) override { std::cerr << text << std::endl; }
};

}  // namespace

std::string_view MessageText(const char* buffer, size_t size) {
  const void* zero = std::memchr(buffer, 0, size);
  return {buffer, zero ? static_cast<size_t>(static_cast<const char*>(zero) - buffer) : size};
}

int32_t NextOpeningRandom(uint32_t& state) {
  state = state * 214013u + 2531011u;
  return static_cast<int32_t>((state >> 16) & 32767u);
}

std::string FormatBestShot(const ShotVelocity& velocity) {
  std::ostringstream reply;
  // Six significant digits, as this player has always replied (the kit's
  // players write nine): its replies must not move.
  reply << referee::protocol::kBestShot << " " << static_cast<double>(velocity.vx) << " "
        << static_cast<double>(velocity.vy) << " " << static_cast<unsigned>(velocity.curl);
  return reply.str();
}

TurnOutcome HandleMessage(PlayerState& player, std::string_view text, ProtocolOutput& output) {
  std::stringstream in(std::string(text), std::ios::in | std::ios::out);
  std::string command;
  in >> command;
  GameState& live = player.live;

  if (command == referee::protocol::kIsReady) {
    output.Reply(referee::protocol::kReadyOk);
    // NOLINTNEXTLINE(bugprone-branch-clone): a message of its own, which does nothing
  } else if (command == referee::protocol::kNewGame) {
    // Deliberately not reset: the referee sends SETSTATE, POSITION and SCORE
    // before each GO, and a field that no message wrote keeps its value.
  } else if (command == referee::protocol::kPosition) {
    for (StonePosition& stone : live.stones) {
      Extract(in, stone.x);
      Extract(in, stone.y);
    }
  } else if (command == referee::protocol::kSetState) {
    Extract(in, live.shot_num);
    Extract(in, live.current_end);
    Extract(in, live.last_end);
    ExtractFlag(in, live.turn_flag);
  } else if (command == referee::protocol::kGo) {
    Go(player, in, output);
  } else if (command == referee::protocol::kScore) {
    Extract(in, player.score_holder);
    // Copied whether or not the value was extracted; an end outside the
    // ten recorded ones has nowhere to go.
    if (live.current_end >= 0 && live.current_end < 10)
      live.end_scores[live.current_end] = player.score_holder;
  } else if (command == referee::protocol::kTotalScore) {
    // Its values are not read.
  } else if (command == referee::protocol::kGameOver) {
    output.GameOver();
    return TurnOutcome::kGameOver;
  } else {
    output.Unrecognised(text);
    return TurnOutcome::kUnrecognised;
  }
  return TurnOutcome::kContinue;
}

int RunCommandLoop() {
  // A write to a referee that has gone away must fail, not kill the player.
  std::signal(SIGPIPE, SIG_IGN);
  PlayerState player;
  StandardOutput output;
  char buffer[kInputBufferSize];
  for (;;) {
    std::memset(buffer, 0, sizeof buffer);
    ssize_t got;
    do {
      got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    } while (got < 0 && errno == EINTR);
    // End of input or a failed read leaves the buffer zero: the empty message.
    if (got <= 0) std::memset(buffer, 0, sizeof buffer);
    switch (HandleMessage(player, MessageText(buffer, sizeof buffer), output)) {
      case TurnOutcome::kContinue:
        break;
      case TurnOutcome::kGameOver:
        return 0;
      case TurnOutcome::kUnrecognised:
        return 1;
    }
  }
}
