#include "rules/game.h"

namespace referee {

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
    case Ending::kAborted:
      return "aborted";
  }
  return "?";
}

}  // namespace referee
