#include "player/command_loop.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <optional>
#include <sstream>
#include <vector>

#include "player/decide_shot.h"
#include "player/process_clock.h"
#include "protocol/messages.h"
#include "protocol/player_side.h"
#include "rules/sheet.h"

namespace player {

namespace {

constexpr float kOpeningX = rules::sheet::kTee.x;  // on the centre line
constexpr float kOpeningY = 7.0f;

// Each value read is taken, in order until the first that cannot be read; a
// field whose value is missing keeps what it held.
template <typename T, typename Value>
void Take(const std::optional<Value>& read, T& destination) {
  if (read) destination = *read;
}

void Go(PlayerState& player, std::string_view values, ProtocolOutput& output) {
  const protocol::GoValues read = protocol::ReadGo(values);
  Take(read.first_ms, player.time_left[0]);
  Take(read.second_ms, player.time_left[1]);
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

void SetPosition(GameState& live, std::string_view values) {
  const std::vector<float> read = protocol::ReadPosition(values).coordinates;
  for (size_t i = 0; i < read.size(); ++i) {
    StonePosition& stone = live.stones[i / 2];
    (i % 2 == 0 ? stone.x : stone.y) = read[i];
  }
}

void SetState(GameState& live, std::string_view values) {
  const protocol::SetStateValues read = protocol::ReadSetState(values);
  Take(read.shot_num, live.shot_num);
  Take(read.current_end, live.current_end);
  Take(read.last_end, live.last_end);
  if (read.turn_flag) live.turn_flag = *read.turn_flag ? 1 : 0;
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
  reply << protocol::kBestShot << " " << static_cast<double>(velocity.vx) << " "
        << static_cast<double>(velocity.vy) << " " << static_cast<unsigned>(velocity.curl);
  return reply.str();
}

TurnOutcome HandleMessage(PlayerState& player, std::string_view text, ProtocolOutput& output) {
  const protocol::Received received = protocol::SplitMessage(text);
  GameState& live = player.live;
  switch (received.kind) {
    case protocol::Incoming::kIsReadyMessage:
      output.Reply(protocol::kReadyOk);
      break;
    case protocol::Incoming::kNewGameMessage:
      // Deliberately not reset: the referee sends SETSTATE, POSITION and SCORE
      // before each GO, and a field that no message wrote keeps its value.
      break;
    case protocol::Incoming::kPositionMessage:
      SetPosition(live, received.values);
      break;
    case protocol::Incoming::kSetStateMessage:
      SetState(live, received.values);
      break;
    case protocol::Incoming::kGoMessage:
      Go(player, received.values, output);
      break;
    case protocol::Incoming::kScoreMessage:
      Take(protocol::ReadScore(received.values).points, player.score_holder);
      // Copied whether or not the value was read; an end outside the ten
      // recorded ones has nowhere to go.
      if (live.current_end >= 0 && live.current_end < 10)
        live.end_scores[live.current_end] = player.score_holder;
      break;
    case protocol::Incoming::kTotalScoreMessage:
      break;  // its values are not read
    case protocol::Incoming::kGameOverMessage:
      output.GameOver();
      return TurnOutcome::kGameOver;
    case protocol::Incoming::kRulesMessage:  // this player plays the standard game only
    case protocol::Incoming::kPlaceMessage:
    case protocol::Incoming::kUnknown:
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

}  // namespace player
