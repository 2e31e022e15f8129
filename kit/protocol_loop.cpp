#include "kit/protocol_loop.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "protocol/messages.h"
#include "rules/rules.h"

namespace baselines {

namespace {

// Messages are under 600 bytes; a larger buffer keeps a read whole.
constexpr size_t kMessageLimit = 4096;

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() &&
           (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
      ++i;
    const size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r' &&
           text[i] != '\n')
      ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

bool ParseFloat(const std::string& word, float& value) {
  char* end = nullptr;
  errno = 0;
  const float v = std::strtof(word.c_str(), &end);
  if (end == word.c_str() || *end != '\0' || errno == ERANGE) return false;
  value = v;
  return true;
}

bool ParseInt64(const std::string& word, int64_t& value) {
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(word.c_str(), &end, 10);
  if (end == word.c_str() || *end != '\0' || errno == ERANGE) return false;
  value = v;
  return true;
}

bool ParseInt(const std::string& word, int32_t& value) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(word.c_str(), &end, 10);
  if (end == word.c_str() || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
    return false;
  value = static_cast<int32_t>(v);
  return true;
}

// POSITION x0 y0 ... x15 y15: all 32 numbers, or the stones stay as they were.
bool ReadPosition(const std::vector<std::string>& words, GameState& state) {
  if (words.size() != 33) return false;
  StonePosition stones[referee::kStonesPerEnd];
  for (int i = 0; i < referee::kStonesPerEnd; ++i)
    if (!ParseFloat(words[1 + 2 * i], stones[i].x) || !ParseFloat(words[2 + 2 * i], stones[i].y))
      return false;
  for (int i = 0; i < referee::kStonesPerEnd; ++i) state.stones[i] = stones[i];
  return true;
}

// SETSTATE shot_num current_end last_end turn_flag.
bool ReadSetState(const std::vector<std::string>& words, GameState& state) {
  if (words.size() != 5) return false;
  int32_t v[4];
  for (int i = 0; i < 4; ++i)
    if (!ParseInt(words[1 + i], v[i])) return false;
  if (v[0] < 0 || v[0] > referee::kLastStone || (v[3] != 0 && v[3] != 1)) return false;
  state.shot_num = v[0];
  state.current_end = v[1];
  state.last_end = v[2];
  state.turn_flag = static_cast<uint8_t>(v[3]);
  return true;
}

// GO time_first time_second: both, or the clocks stay as they were.
void ReadClocks(const std::vector<std::string>& words, TurnContext& context) {
  int64_t first = 0, second = 0;
  if (words.size() != 3 || !ParseInt64(words[1], first) || !ParseInt64(words[2], second)) return;
  context.time_first_ms = first;
  context.time_second_ms = second;
}

// SCORE n, from this player's view: n > 0 its points, n < 0 the other's.
bool ReadScore(const std::vector<std::string>& words, TurnContext& context) {
  int32_t points = 0;
  if (words.size() != 2 || !ParseInt(words[1], points)) return false;
  (points > 0 ? context.own_points : context.other_points) += points > 0 ? points : -points;
  return true;
}

// RULES name: the rule sets this player plays are the standard game, and
// mixed doubles when it can place. False for any other rules, or a message
// without a name.
bool AgreeRules(const std::vector<std::string>& words, bool can_place, TurnContext& context) {
  if (words.size() != 2) return false;
  const auto& names = referee::RuleSetsByName();
  const auto named = names.find(words[1]);
  if (named == names.end()) return false;
  if (named->second == referee::RuleSet::kMixedDoubles && !can_place) return false;
  context.rules = named->second;
  return true;
}

// PLACE end mine theirs.
bool ReadPlace(const std::vector<std::string>& words, PlaceRequest& request) {
  if (words.size() != 4) return false;
  int32_t v[3];
  for (int i = 0; i < 3; ++i)
    if (!ParseInt(words[1 + i], v[i]) || v[i] < 0) return false;
  request.end = v[0];
  request.own_power_plays = v[1];
  request.other_power_plays = v[2];
  return true;
}

// Whether one of the end's positioned stones still lies on a power play's
// spot: the team that delivers second (the odd stones') took one. Read at a
// side's first shot of the end, when at most one stone has been thrown.
bool OpensWithPowerPlay(const GameState& state) {
  namespace md = referee::mixed_doubles;
  constexpr float kOnSpot = 0.01f;
  for (const int side : {-1, 1}) {
    const GameState spots = md::OpeningPosition({md::Choice::kPowerPlay, side});
    for (const int stone : {md::kGuardStone, md::kHouseStone})
      if (std::abs(state.stones[stone].x - spots.stones[stone].x) < kOnSpot &&
          std::abs(state.stones[stone].y - spots.stones[stone].y) < kOnSpot)
        return true;
  }
  return false;
}

// A mixed doubles end's opening, read once an end: a power play there is
// one fewer for the side that delivers second.
void NotePowerPlay(const GameState& state, TurnContext& context) {
  if (context.rules != referee::RuleSet::kMixedDoubles ||
      context.power_play_checked_end == state.current_end)
    return;
  context.power_play_checked_end = state.current_end;
  if (!OpensWithPowerPlay(state)) return;
  int& used_by = state.shot_num % 2 == 1 ? context.own_power_plays : context.other_power_plays;
  used_by = std::max(0, used_by - 1);
}

void WriteAll(const std::string& text) {
  while (::write(STDOUT_FILENO, text.data(), text.size()) < 0 && errno == EINTR) {
  }
}

}  // namespace

referee::mixed_doubles::Placement TakeTheHouse(const PlaceRequest&, const TurnContext&) {
  return {referee::mixed_doubles::Choice::kHouse, 0};
}

Response HandleMessage(Session& session, std::string_view message, const ChooseShotInGame& choose,
                       const ChoosePlacement& place) {
  const std::vector<std::string> words = Words(message);
  Response response;
  if (words.empty()) return response;
  const std::string& command = words[0];
  bool understood = true;
  if (command == referee::protocol::kIsReady) {
    response.reply = referee::protocol::kReadyOk;
  } else if (command == referee::protocol::kPosition) {
    understood = ReadPosition(words, session.state);
  } else if (command == referee::protocol::kSetState) {
    understood = ReadSetState(words, session.state);
  } else if (command == referee::protocol::kGo) {
    ReadClocks(words, session.context);
    NotePowerPlay(session.state, session.context);
    response.reply = referee::protocol::BestShot(choose(session.state, session.context));
  } else if (command == referee::protocol::kGameOver) {
    response.game_over = true;
  } else if (command == referee::protocol::kNewGame) {
    session.context = TurnContext{};
    session.state.last_end = referee::DefaultEnds(referee::RuleSet::kStandard) - 1;
  } else if (command == referee::protocol::kScore) {
    understood = ReadScore(words, session.context);
  } else if (command == referee::protocol::kTotalScore) {
    // Nothing to keep: the game is over.
  } else if (command == referee::protocol::kRules) {
    if (AgreeRules(words, static_cast<bool>(place), session.context)) {
      session.state.last_end = referee::DefaultEnds(session.context.rules) - 1;
      response.reply = referee::protocol::kRulesOk;
    } else {
      std::cerr << "rules not played by this player: " << message << std::endl;
      response.unsupported_rules = true;
      return response;
    }
  } else if (command == referee::protocol::kPlace && place &&
             session.context.rules == referee::RuleSet::kMixedDoubles) {
    PlaceRequest request;
    request.last_end = session.state.last_end;
    understood = ReadPlace(words, request);
    if (understood) {
      // What PLACE says is the referee's count: it holds over what was seen.
      session.context.own_power_plays = request.own_power_plays;
      session.context.other_power_plays = request.other_power_plays;
      response.reply = referee::protocol::PlacementReply(place(request, session.context));
    }
  } else {
    understood = false;
  }
  if (!understood) std::cerr << "ignored message: " << message << std::endl;
  return response;
}

Response HandleMessage(GameState& state, std::string_view message, const ChooseShot& choose) {
  Session session{state, {}};
  Response response = HandleMessage(
      session, message, [&choose](const GameState& s, const TurnContext&) { return choose(s); });
  state = session.state;
  return response;
}

int RunProtocolLoop(const ChooseShotInGame& choose, const ChoosePlacement& place) {
  // A write to a referee that has gone away must fail, not kill the player.
  std::signal(SIGPIPE, SIG_IGN);
  Session session;
  char buffer[kMessageLimit];
  for (;;) {
    ssize_t got;
    do {
      got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return 0;
    const Response response =
        HandleMessage(session, std::string_view(buffer, static_cast<size_t>(got)), choose, place);
    if (response.reply) WriteAll(*response.reply);
    if (response.game_over) return 0;
    if (response.unsupported_rules) return 1;
  }
}

int RunProtocolLoop(const ChooseShot& choose, const ChoosePlacement& place) {
  return RunProtocolLoop(
      [&choose](const GameState& state, const TurnContext&) { return choose(state); }, place);
}

}  // namespace baselines
