#include "kit/protocol_loop.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <iostream>

#include "protocol/messages.h"
#include "protocol/player_side.h"
#include "rules/rules.h"

namespace kit {

namespace {

// Messages are under 600 bytes; a larger buffer keeps a read whole.
constexpr size_t kMessageLimit = 4096;

// A message is taken whole or not at all: its exact reading (see
// protocol/player_side.h), or the state stays as it was.

// POSITION x0 y0 ... x15 y15.
bool ReadPosition(std::string_view values, GameState& state) {
  const protocol::PositionValues read = protocol::ReadPosition(values);
  if (!read.exact) return false;
  for (size_t i = 0; i < rules::kStonesPerEnd; ++i)
    state.stones[i] = {read.coordinates[2 * i], read.coordinates[2 * i + 1]};
  return true;
}

// SETSTATE shot_num current_end last_end turn_flag.
bool ReadSetState(std::string_view values, GameState& state) {
  const protocol::SetStateValues read = protocol::ReadSetState(values);
  if (!read.exact || *read.shot_num < 0 || *read.shot_num > rules::kLastStone) return false;
  state.shot_num = *read.shot_num;
  state.current_end = *read.current_end;
  state.last_end = *read.last_end;
  state.turn_flag = *read.turn_flag ? 1 : 0;
  return true;
}

// GO time_first time_second: both, or the clocks stay as they were.
void ReadClocks(std::string_view values, TurnContext& context) {
  const protocol::GoValues read = protocol::ReadGo(values);
  if (!read.exact) return;
  context.time_first_ms = *read.first_ms;
  context.time_second_ms = *read.second_ms;
}

// SCORE n, from this player's view: n > 0 its points, n < 0 the other's.
bool ReadScore(std::string_view values, TurnContext& context) {
  const protocol::ScoreValues read = protocol::ReadScore(values);
  if (!read.exact) return false;
  const int32_t points = *read.points;
  (points > 0 ? context.own_points : context.other_points) += points > 0 ? points : -points;
  return true;
}

// RULES name: the rule sets this player plays are the standard game, and
// mixed doubles when it can place. False for any other rules, or a message
// without a name.
bool AgreeRules(std::string_view values, bool can_place, TurnContext& context) {
  const protocol::RulesValues read = protocol::ReadRules(values);
  if (!read.exact) return false;
  const auto& names = rules::RuleSetsByName();
  const auto named = names.find(*read.name);
  if (named == names.end()) return false;
  if (named->second == rules::RuleSet::kMixedDoubles && !can_place) return false;
  context.rules = named->second;
  return true;
}

// PLACE end mine theirs, none below 0.
bool ReadPlace(std::string_view values, PlaceRequest& request) {
  const protocol::PlaceValues read = protocol::ReadPlace(values);
  if (!read.exact || *read.end < 0 || *read.own_power_plays < 0 || *read.other_power_plays < 0)
    return false;
  request.end = *read.end;
  request.own_power_plays = *read.own_power_plays;
  request.other_power_plays = *read.other_power_plays;
  return true;
}

// Whether one of the end's positioned stones still lies on a power play's
// spot: the team that delivers second (the odd stones') took one. Read at a
// side's first shot of the end, when at most one stone has been thrown.
bool OpensWithPowerPlay(const GameState& state) {
  namespace md = rules::mixed_doubles;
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
  if (context.rules != rules::RuleSet::kMixedDoubles ||
      context.power_play_checked_end == state.current_end)
    return;
  context.power_play_checked_end = state.current_end;
  if (!OpensWithPowerPlay(state)) return;
  int& used_by = state.shot_num % 2 == 1 ? context.own_power_plays : context.other_power_plays;
  used_by = std::max(0, used_by - 1);
}

// PLACE, to a player that plays mixed doubles: its placement as the reply.
bool Place(std::string_view values, Session& session, const ChoosePlacement& place,
           Response& response) {
  PlaceRequest request;
  request.last_end = session.state.last_end;
  if (!ReadPlace(values, request)) return false;
  // What PLACE says is the referee's count: it holds over what was seen.
  session.context.own_power_plays = request.own_power_plays;
  session.context.other_power_plays = request.other_power_plays;
  response.reply = protocol::PlacementReply(place(request, session.context));
  return true;
}

void WriteAll(const std::string& text) {
  while (::write(STDOUT_FILENO, text.data(), text.size()) < 0 && errno == EINTR) {
  }
}

}  // namespace

rules::mixed_doubles::Placement TakeTheHouse(const PlaceRequest&, const TurnContext&) {
  return {rules::mixed_doubles::Choice::kHouse, 0};
}

Response HandleMessage(Session& session, std::string_view message, const ChooseShotInGame& choose,
                       const ChoosePlacement& place) {
  const protocol::Received received = protocol::SplitMessage(message);
  Response response;
  if (received.word.empty()) return response;
  bool understood = true;
  switch (received.kind) {
    case protocol::Incoming::kIsReadyMessage:
      response.reply = protocol::kReadyOk;
      break;
    case protocol::Incoming::kPositionMessage:
      understood = ReadPosition(received.values, session.state);
      break;
    case protocol::Incoming::kSetStateMessage:
      understood = ReadSetState(received.values, session.state);
      break;
    case protocol::Incoming::kGoMessage:
      ReadClocks(received.values, session.context);
      NotePowerPlay(session.state, session.context);
      response.reply = protocol::BestShot(choose(session.state, session.context));
      break;
    case protocol::Incoming::kGameOverMessage:
      response.game_over = true;
      break;
    case protocol::Incoming::kNewGameMessage:
      session.context = TurnContext{};
      session.state.last_end = rules::DefaultEnds(rules::RuleSet::kStandard) - 1;
      break;
    case protocol::Incoming::kScoreMessage:
      understood = ReadScore(received.values, session.context);
      break;
    case protocol::Incoming::kTotalScoreMessage:
      break;  // nothing to keep: the game is over
    case protocol::Incoming::kRulesMessage:
      if (!AgreeRules(received.values, static_cast<bool>(place), session.context)) {
        std::cerr << "rules not played by this player: " << message << std::endl;
        response.unsupported_rules = true;
        return response;
      }
      session.state.last_end = rules::DefaultEnds(session.context.rules) - 1;
      response.reply = protocol::kRulesOk;
      break;
    case protocol::Incoming::kPlaceMessage:
      understood = place && session.context.rules == rules::RuleSet::kMixedDoubles &&
                   Place(received.values, session, place, response);
      break;
    case protocol::Incoming::kUnknown:
      understood = false;
      break;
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

}  // namespace kit
