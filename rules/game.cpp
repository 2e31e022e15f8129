/*
 * Maps each Ending to a short name and to plain words. TermsJson, iterating kEveryEnding, keys the
 * words by the name, so each name must stay distinct or one entry would overwrite another.
 */
#include "rules/game.h"

namespace rules {

const char* EndingName(Ending ending) {
  switch (ending) {
    case Ending::kScore:
      return "score";
    case Ending::kDraw:
      return "draw";
    case Ending::kCrash:
      return "crash";
    case Ending::kDisconnect:
      return "disconnect";
    case Ending::kIllegalReply:
      return "illegal reply";
    case Ending::kNonFiniteVelocity:
      return "non-finite velocity";
    case Ending::kTimeForfeit:
      return "time forfeit";
    case Ending::kNoAnswer:
      return "no answer";
    case Ending::kStoppedReading:
      return "stopped reading";
    case Ending::kOverLimit:
      return "over limit";
    case Ending::kUnsupportedRules:
      return "unsupported rules";
    case Ending::kAborted:
      return "aborted";
  }
  // Reached only for a value outside the named enumerators, such as one cast from an out-of-range
  // integer. Because every enumerator has a case, a compiler can warn when a new one lacks its
  // name.
  return "?";
}

const char* EndingWords(Ending ending) {
  switch (ending) {
    case Ending::kScore:
      return "played out";
    case Ending::kDraw:
      return "played out, a draw";
    case Ending::kCrash:
      return "crashed";
    case Ending::kDisconnect:
      return "closed its output";
    case Ending::kIllegalReply:
      return "sent a reply that is not a shot";
    case Ending::kNonFiniteVelocity:
      return "sent a velocity that is not a finite number";
    case Ending::kTimeForfeit:
      return "ran out of thinking time";
    case Ending::kNoAnswer:
      return "did not answer when asked whether it was ready";
    case Ending::kStoppedReading:
      return "stopped reading the referee's messages";
    case Ending::kOverLimit:
      return "went over its memory limit";
    case Ending::kUnsupportedRules:
      return "did not agree to play the game's rules";
    case Ending::kAborted:
      // Unlike the other failures, this describes the referee, not a team, matching kAborted
      // having no winner.
      return "the referee was stopped before the end of the game";
  }
  return "?";
}

}  // namespace rules
